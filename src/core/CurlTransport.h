#pragma once
// CurlTransport: HTTP over libcurl's multi interface, polled once a frame without blocking. Connections
// are kept alive and reused by the multi handle's connection cache. Main thread only.

#include <map>
#include <memory>

#include "core/HttpTransport.h"

namespace vantry::core {

struct HttpSettings {
  double timeoutSeconds = 30;  // whole exchange, per request
  double connectTimeoutSeconds = 10;
  std::size_t maxResponseBytes = 64 * 1024 * 1024;  // larger answers fail instead of filling memory
};

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(HttpSettings settings = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Send(HttpRequest request, Completion done) override;
  void Poll() override;
  std::size_t InFlight() const override { return _transfers.size(); }

  // One request in flight; private to the transport's source file.
  struct Transfer;

 private:
  void Finish(void* easy, const std::string& error);

  HttpSettings _settings;
  void* _multi = nullptr;
  std::map<void*, std::unique_ptr<Transfer>> _transfers;
  std::vector<std::pair<Completion, HttpResponse>> _refused;  // reported on the next Poll
};

}  // namespace vantry::core
