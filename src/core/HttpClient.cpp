/*
 * Turns a transport's completion callbacks into coroutines that callers can co_await. Get and
 * PostJson fill in a request and go through Send, which suspends on a SendAwaiter until the
 * completion stores the response there and resumes it. The constructor hooks the transport's
 * polling and waiting into the main loop.
 */
#include "core/HttpClient.h"

namespace vantry::core {

HttpClient::HttpClient(std::unique_ptr<HttpTransport> transport, MainLoop& loop)
    : _transport(std::move(transport)), _loop(loop) {
  _poller = _loop.AddPoller([this] { _transport->Poll(); });
  HttpTransport* waited = _transport.get();
  _loop.SetWaiter(
      this, [waited](double seconds) { waited->WaitForActivity(seconds); }, [waited] { waited->Wake(); });
}

HttpClient::~HttpClient() {
  // The loop's callbacks use the transport, so they are unhooked before the members are destroyed.
  _loop.ClearWaiter(this);
  _loop.RemovePoller(_poller);
}

namespace {
HttpSettings& DefaultSettings() {
  static HttpSettings settings;
  return settings;
}
}  // namespace

HttpClient& HttpClient::Default() {
  static HttpClient client(MakePlatformHttpTransport(DefaultSettings()), MainLoop::Main());
  return client;
}

void HttpClient::SetDefaultSettings(HttpSettings settings) { DefaultSettings() = settings; }

namespace {
struct SendAwaiter {
  HttpTransport& transport;
  HttpRequest request;
  HttpResponse response;
  bool await_ready() const noexcept { return false; }
  // The completion captures this awaiter, which lives in the suspended Send coroutine's frame, so
  // that frame must outlive the request.
  void await_suspend(coro::coroutine_handle<> h) {
    transport.Send(std::move(request), [this, h](HttpResponse r) mutable {  // libc++ 13: resume is not const
      response = std::move(r);
      h.resume();
    });
  }
  HttpResponse await_resume() { return std::move(response); }
};
}  // namespace

Task<HttpResponse> HttpClient::Send(HttpRequest request) {
  // Any method other than exactly "POST" counts as a get, so a "PUT" raises _gets.
  ++(request.method == "POST" ? _posts : _gets);
  // A named awaiter: g++ 12 miscompiles a braced temporary holding strings inside co_await.
  SendAwaiter awaiter{*_transport, std::move(request), {}};
  co_return co_await awaiter;
}

Task<HttpResponse> HttpClient::Get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  co_return co_await Send(std::move(request));
}

Task<HttpResponse> HttpClient::PostJson(std::string url, std::string body) {
  HttpRequest request;
  request.method = "POST";
  request.url = std::move(url);
  request.body = std::move(body);
  request.headers = {{"Content-Type", "application/json"}};
  co_return co_await Send(std::move(request));
}

}  // namespace vantry::core
