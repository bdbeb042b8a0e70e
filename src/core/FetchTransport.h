#pragma once
// FetchTransport: HTTP through the page's fetch, for the browser build. The same rules as the desktop's
// CurlTransport: http(s) only, a whole-exchange timeout, and a size cap enforced while the body streams in
// (a Content-Length above the cap fails before any body is read). Completions run from the browser's
// callbacks as the answers arrive, on the page's one thread between frames; a request refused at once is
// completed from the next Poll, never from inside Send.

#include <cstdint>
#include <map>
#include <vector>

#include "core/HttpTransport.h"

namespace vantry::core {

class FetchTransport final : public HttpTransport {
 public:
  explicit FetchTransport(HttpSettings settings = {});
  ~FetchTransport() override;
  FetchTransport(const FetchTransport&) = delete;
  FetchTransport& operator=(const FetchTransport&) = delete;

  void Send(HttpRequest request, Completion done) override;
  void Poll() override;
  std::size_t InFlight() const override { return _inFlight.size(); }

  // Called by the page's bridge when request `id` ended; private to the transport's source file.
  void Finished(int id, HttpResponse response);

 private:
  HttpSettings _settings;
  int _instance;
  int _nextId = 1;
  std::map<int, Completion> _inFlight;
  std::vector<std::pair<Completion, HttpResponse>> _done;  // refused at Send; delivered on the next Poll
};

}  // namespace vantry::core
