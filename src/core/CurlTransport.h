#pragma once
// CurlTransport: HTTP over libcurl's multi interface, polled without blocking once a frame and as often as
// transfers have news while the main loop waits between frames (WaitForActivity, curl_multi_poll).
// Connections are kept alive and reused by the multi handle's connection cache; at most
// `maxConnectionsPerHost` are open to one host, and further requests to it queue until one is free.
// Main thread only, except Wake.

#include <map>
#include <memory>

#include "core/HttpTransport.h"

namespace vantry::core {

class CurlTransport final : public HttpTransport {
 public:
  explicit CurlTransport(HttpSettings settings = {});
  ~CurlTransport() override;
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  void Send(HttpRequest request, Completion done) override;
  void Poll() override;
  std::size_t InFlight() const override { return _transfers.size(); }
  void WaitForActivity(double seconds) override;
  void Wake() override;

  // One request in flight; private to the transport's source file.
  struct Transfer;

 private:
  void Finish(void* easy, const std::string& error);

  HttpSettings _settings;
  void* _multi = nullptr;
  std::map<void*, std::unique_ptr<Transfer>> _transfers;
  std::vector<std::pair<Completion, HttpResponse>> _refused;  // reported on the next Poll
  bool _added = false;                                        // transfers were added since the last curl_multi_perform
};

}  // namespace vantry::core
