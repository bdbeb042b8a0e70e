#pragma once
// HttpTransport: the seam between the HTTP client and what moves the bytes. libcurl serves the desktop
// (CurlTransport); a browser build can plug in fetch. Completion callbacks run on the main thread, from
// Poll (the page's fetch: from the browser's callback, between frames), never from inside Send. Between
// frames the main loop may block in WaitForActivity; a transport that cannot block (the browser's fetch,
// whose completions arrive as callbacks) keeps the defaults.

#include <functional>
#include <memory>

#include "core/HttpTypes.h"

namespace vantry::core {

class HttpTransport {
 public:
  using Completion = std::function<void(HttpResponse)>;
  virtual ~HttpTransport() = default;
  virtual void Send(HttpRequest request, Completion done) = 0;
  // Advances transfers without blocking and calls the completions of finished ones.
  virtual void Poll() = 0;
  virtual std::size_t InFlight() const = 0;
  // Blocks up to `seconds` until a transfer has news (or Wake is called), so that Poll has work. Returns
  // at once when there is something to poll already. Main thread.
  virtual void WaitForActivity(double seconds) { (void)seconds; }
  // Ends a WaitForActivity early. Any thread.
  virtual void Wake() {}
};

// This platform's transport: libcurl on the desktop, the page's fetch in a browser.
std::unique_ptr<HttpTransport> MakePlatformHttpTransport(HttpSettings settings);

}  // namespace vantry::core
