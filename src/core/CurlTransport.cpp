/*
 * Runs HTTP requests side by side on one libcurl multi handle. Send prepares an easy handle and
 * stores its Transfer; Poll lets libcurl move data, during which OnHeader and OnBody fill the
 * response, and then hands each ended transfer to Finish, which frees the handle and calls the
 * completion. Requests with a refused address are answered by Poll as well, so Send itself calls
 * no completion. Between polls WaitForActivity sleeps until there is news or Wake is called.
 */
#include "core/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace vantry::core {

// Lives on the heap at a fixed address, because libcurl keeps raw pointers to it, to its request
// body and to its header list while the transfer runs.
struct CurlTransport::Transfer {
  HttpRequest request;
  Completion done;
  HttpResponse response;
  curl_slist* headers = nullptr;
  std::size_t limit = 0;
  bool tooLarge = false;
};

namespace {

void GlobalInit() {
  // libcurl's global setup is process-wide, so it runs once however many transports are created.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlTransport::Transfer*>(user);
  std::size_t n = size * count;
  // Checked before appending, so the body never exceeds the limit: with a limit of 100 and 90
  // bytes held, a block of 10 is taken and one of 11 ends the transfer.
  if (t->response.body.size() + n > t->limit) {
    t->tooLarge = true;
    return 0;  // aborts the transfer
  }
  t->response.body.append(data, n);
  return n;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<CurlTransport::Transfer*>(user);
  std::size_t n = size * count;
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) t->response.headers.clear();  // a redirect's or 100's headers
  auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    // HTTP header names ignore case, so they are stored in lower case.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    std::string value = line.substr(colon + 1);
    auto first = value.find_first_not_of(" \t");
    auto last = value.find_last_not_of(" \t\r\n");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    // A repeated header, such as set-cookie, stays as separate entries in the order received.
    t->response.headers.emplace_back(std::move(name), std::move(value));
  }
  return n;
}

}  // namespace

CurlTransport::CurlTransport(HttpSettings settings) : _settings(settings) {
  GlobalInit();
  _multi = curl_multi_init();
  if (_settings.maxConnectionsPerHost > 0)
    curl_multi_setopt(static_cast<CURLM*>(_multi), CURLMOPT_MAX_HOST_CONNECTIONS, _settings.maxConnectionsPerHost);
}

// Transfers still running are dropped without calling their completions. Easy handles leave the
// multi handle before either is cleaned up, as libcurl requires.
CurlTransport::~CurlTransport() {
  for (auto& [easy, t] : _transfers) {
    curl_multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
    curl_easy_cleanup(static_cast<CURL*>(easy));
    curl_slist_free_all(t->headers);
  }
  curl_multi_cleanup(static_cast<CURLM*>(_multi));
}

void CurlTransport::Send(HttpRequest request, Completion done) {
  if (!IsHttpUrl(request.url)) {
    HttpResponse refused;
    refused.error = "refused: only http and https addresses are fetched";
    _refused.emplace_back(std::move(done), std::move(refused));
    return;
  }
  auto t = std::make_unique<Transfer>();
  t->request = std::move(request);
  t->done = std::move(done);
  // A request value of 0 means the transport's own setting applies, here and for the timeout
  // below.
  t->limit = t->request.maxResponseBytes ? t->request.maxResponseBytes : _settings.maxResponseBytes;
  double timeout = t->request.timeoutSeconds > 0 ? t->request.timeoutSeconds : _settings.timeoutSeconds;

  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, t->request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects need their own restriction, since the check above saw only the first address.
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals, which would affect the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(_settings.connectTimeoutSeconds * 1000));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
  if (t->request.method == "POST" || !t->request.body.empty()) {
    // libcurl does not copy the body, so it must stay in the Transfer. The explicit size lets it
    // contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->request.body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
  }
  // Changes only the method word: a PUT with a body is still sent through the POST options above.
  if (t->request.method != "GET" && t->request.method != "POST")
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, t->request.method.c_str());
  for (auto& [name, value] : t->request.headers)
    t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
  if (t->headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);

  curl_multi_add_handle(static_cast<CURLM*>(_multi), easy);
  _transfers.emplace(easy, std::move(t));
  _added = true;
}

void CurlTransport::WaitForActivity(double seconds) {
  // A refusal or a new transfer needs the next Poll right away, so there is no sleep.
  if (!_refused.empty() || _added || seconds <= 0) return;
  // Also returns on libcurl's own timers (connects, retries), and at once after curl_multi_wakeup.
  curl_multi_poll(static_cast<CURLM*>(_multi), nullptr, 0, static_cast<int>(seconds * 1000), nullptr);
}

// curl_multi_wakeup is the one multi call that may be made from another thread during a poll.
void CurlTransport::Wake() { curl_multi_wakeup(static_cast<CURLM*>(_multi)); }

void CurlTransport::Finish(void* easy, const std::string& error) {
  auto it = _transfers.find(easy);
  if (it == _transfers.end()) return;
  // Taken out of the map before the completion runs, so the completion may call Send and change
  // the map freely.
  std::unique_ptr<Transfer> t = std::move(it->second);
  _transfers.erase(it);
  long status = 0;
  // Must be read before the easy handle is cleaned up.
  curl_easy_getinfo(static_cast<CURL*>(easy), CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(static_cast<CURLM*>(_multi), static_cast<CURL*>(easy));
  curl_easy_cleanup(static_cast<CURL*>(easy));
  curl_slist_free_all(t->headers);
  t->response.error = error;
  // A failed transfer reports status 0 and no body, even if the server had answered 200 before the
  // size limit was hit.
  t->response.status = error.empty() ? status : 0;
  if (!error.empty()) t->response.body.clear();
  t->done(std::move(t->response));
}

void CurlTransport::Poll() {
  // Moved to a local list because a completion may send another refused request; that one waits
  // for the next Poll.
  auto refused = std::move(_refused);
  _refused.clear();
  for (auto& [done, response] : refused) done(std::move(response));
  if (_transfers.empty()) return;

  int running = 0;
  // Cleared before the completions below run, so a request they send sets it again and the next
  // wait returns at once.
  _added = false;
  curl_multi_perform(static_cast<CURLM*>(_multi), &running);
  std::vector<std::pair<void*, std::string>> finished;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(_multi), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    std::string error;
    auto it = _transfers.find(msg->easy_handle);
    if (msg->data.result != CURLE_OK) {
      // libcurl reports the abort from OnBody as a plain write error; the flag lets the caller
      // learn the real reason.
      if (it != _transfers.end() && it->second->tooLarge)
        error = "response larger than " + std::to_string(it->second->limit) + " bytes";
      else
        error = curl_easy_strerror(msg->data.result);
    }
    finished.emplace_back(msg->easy_handle, std::move(error));
  }
  // Completions may start new requests; call them after reading all messages.
  for (auto& [easy, error] : finished) Finish(easy, error);
}

std::unique_ptr<HttpTransport> MakePlatformHttpTransport(HttpSettings settings) {
  return std::make_unique<CurlTransport>(settings);
}

}  // namespace vantry::core
