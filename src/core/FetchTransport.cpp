#include "core/FetchTransport.h"

#include <emscripten.h>

#include <nlohmann/json.hpp>

namespace vantry::core {

namespace {

std::map<int, FetchTransport*>& Instances() {
  static std::map<int, FetchTransport*> instances;
  return instances;
}

// Starts one fetch. The body is read through a stream so the cap holds whatever the server claims; the
// abort controller ends the exchange at the timeout. The result goes back through vantry_fetch_done.
// Forbidden request headers (the browser sets those itself) are skipped rather than failing the request.
// An EM_JS body is C tokens made into text: no apostrophes and no === in it.
// clang-format off
EM_JS(void, vantry_fetch_start,
      (int instance, int id, const char* method, const char* url, const char* headersJson, const char* body,
       int bodyLength, double timeoutMs, double maxBytes),
      {
        const methodText = UTF8ToString(method);
        const urlText = UTF8ToString(url);
        const headers = new Headers();
        for (const[name, value] of JSON.parse(UTF8ToString(headersJson))) {
          try {
            headers.append(name, value);
          } catch (e) {
          }
        }
        const payload = bodyLength > 0 ? HEAPU8.slice(body, body + bodyLength) : undefined;
        const controller = new AbortController();
        let timedOut = false;
        const timer = setTimeout(() =>
                                      {
                                        timedOut = true;
                                        controller.abort();
                                      },
                                 timeoutMs);
        const finish = (status, bytes, headerList, error) => {
          clearTimeout(timer);
          const headerText = JSON.stringify(headerList);
          const bodyPtr = _malloc(Math.max(1, bytes.length));
          HEAPU8.set(bytes, bodyPtr);
          const headerPtr = stringToNewUTF8(headerText);
          const errorPtr = stringToNewUTF8(error);
          _vantry_fetch_done(instance, id, status, bodyPtr, bytes.length, headerPtr, errorPtr);
          _free(bodyPtr);
          _free(headerPtr);
          _free(errorPtr);
        };
        (async() => {
          let response;
          try {
            response = await fetch(urlText, {
              method : methodText,
              headers,
              body : payload,
              signal : controller.signal,
              cache : "no-store",
              redirect : "follow",
              credentials : "omit"
            });
          } catch (e) {
            return finish(0, new Uint8Array(0), [], timedOut ? "timed out" : "could not connect: " + e.message);
          }
          const headerList = [];
          response.headers.forEach((value, name) => headerList.push([ name.toLowerCase(), value ]));
          const claimed = Number(response.headers.get("content-length"));
          const tooLarge = "response larger than " + maxBytes + " bytes";
          if (claimed > maxBytes) {
            controller.abort();
            return finish(0, new Uint8Array(0), [], tooLarge);
          }
          const chunks = [];
          let total = 0;
          try {
            const reader = response.body ? response.body.getReader() : null;
            while (reader) {
              const {done, value} = await reader.read();
              if (done) break;
              total += value.length;
              if (total > maxBytes) {
                controller.abort();
                return finish(0, new Uint8Array(0), [], tooLarge);
              }
              chunks.push(value);
            }
          } catch (e) {
            return finish(0, new Uint8Array(0), [], timedOut ? "timed out" : "transfer failed: " + e.message);
          }
          const bytes = new Uint8Array(total);
          let at = 0;
          for (const c of chunks) {
            bytes.set(c, at);
            at += c.length;
          }
          finish(response.status, bytes, headerList, "");
        })();
      });
// clang-format on

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vantry_fetch_done(int instance, int id, int status, const char* body,
                                                       int bodyLength, const char* headersJson, const char* error) {
  auto it = Instances().find(instance);
  if (it == Instances().end()) return;  // the transport is gone: nobody waits for this answer
  HttpResponse response;
  response.error = error;
  if (response.error.empty()) {
    response.status = status;
    response.body.assign(body, static_cast<std::size_t>(bodyLength));
    auto headers = nlohmann::json::parse(headersJson, nullptr, false);
    if (headers.is_array())
      for (auto& pair : headers)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
          response.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  it->second->Finished(id, std::move(response));
}

FetchTransport::FetchTransport(HttpSettings settings) : _settings(settings) {
  static int nextInstance = 1;
  _instance = nextInstance++;
  Instances()[_instance] = this;
}

FetchTransport::~FetchTransport() { Instances().erase(_instance); }

void FetchTransport::Send(HttpRequest request, Completion done) {
  if (!IsHttpUrl(request.url)) {
    HttpResponse refused;
    refused.error = "refused: only http and https addresses are fetched";
    _done.emplace_back(std::move(done), std::move(refused));
    return;
  }
  const int id = _nextId++;
  _inFlight.emplace(id, std::move(done));
  nlohmann::json headers = nlohmann::json::array();
  for (auto& [name, value] : request.headers) headers.push_back({name, value});
  double timeout = request.timeoutSeconds > 0 ? request.timeoutSeconds : _settings.timeoutSeconds;
  std::size_t limit = request.maxResponseBytes ? request.maxResponseBytes : _settings.maxResponseBytes;
  vantry_fetch_start(_instance, id, request.method.c_str(), request.url.c_str(), headers.dump().c_str(),
                     request.body.data(), static_cast<int>(request.body.size()), timeout * 1000,
                     static_cast<double>(limit));
}

void FetchTransport::Finished(int id, HttpResponse response) {
  auto it = _inFlight.find(id);
  if (it == _inFlight.end()) return;
  Completion done = std::move(it->second);
  _inFlight.erase(it);
  // Delivered now, from the browser's callback between frames: the awaiting coroutine runs on at once, so
  // a chain of awaited requests costs round trips, not frames. The completion may end this transport.
  done(std::move(response));
}

void FetchTransport::Poll() {
  // Completions may send new requests (which may be refused into _done): take the queue first.
  auto done = std::move(_done);
  _done.clear();
  for (auto& [completion, response] : done) completion(std::move(response));
}

std::unique_ptr<HttpTransport> MakePlatformHttpTransport(HttpSettings settings) {
  return std::make_unique<FetchTransport>(settings);
}

}  // namespace vantry::core
