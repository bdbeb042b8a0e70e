#pragma once
// HttpClient: awaitable HTTP requests over a transport, polled by the main loop each frame.
// Continuations resume on the main thread. A refused address (not http/https), a connection failure, a
// timeout or an oversized answer all come back as a response with `error` set; an HTTP error status is an
// arrived response with that status.

#include <memory>

#include "core/HttpTransport.h"
#include "core/MainLoop.h"
#include "core/Task.h"

namespace vantry::core {

class HttpClient {
 public:
  // Registers itself as a poller of `loop`, and its transport as what the loop waits on between frames
  // when no other client's is; unregisters on destruction.
  HttpClient(std::unique_ptr<HttpTransport> transport, MainLoop& loop);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The client of this process (libcurl), created on first use. Main thread only.
  static HttpClient& Default();
  // The settings Default() makes its transport with; only before its first use.
  static void SetDefaultSettings(HttpSettings settings);

  Task<HttpResponse> Send(HttpRequest request);
  Task<HttpResponse> Get(std::string url);
  Task<HttpResponse> PostJson(std::string url, std::string body);

  HttpTransport& Transport() { return *_transport; }
  // The loop that completes this client's requests (whose timers a caller may wait on between them).
  MainLoop& Loop() { return _loop; }

  // Requests sent so far, by method (for load statistics and tests).
  std::size_t GetsSent() const { return _gets; }
  std::size_t PostsSent() const { return _posts; }

 private:
  std::unique_ptr<HttpTransport> _transport;
  MainLoop& _loop;
  MainLoop::PollerId _poller;
  std::size_t _gets = 0;
  std::size_t _posts = 0;
};

}  // namespace vantry::core
