#pragma once
// Plain records of one HTTP exchange.

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace vantry::core {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The only addresses a transport fetches: http:// and https://, in any letter case.
inline bool IsHttpUrl(const std::string& url) {
  std::string head = url.substr(0, 8);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // http:// or https:// only; anything else is refused before any I/O
  HttpHeaders headers;
  std::string body;
  double timeoutSeconds = 0;         // whole exchange; 0: the client's default
  std::size_t maxResponseBytes = 0;  // 0: the client's default
};

// How a transport treats every request (a request may ask for less time or fewer bytes).
struct HttpSettings {
  double timeoutSeconds = 30;  // whole exchange, per request
  double connectTimeoutSeconds = 10;
  std::size_t maxResponseBytes = std::size_t{64} * 1024 * 1024;  // larger answers fail instead of filling memory
  long maxConnectionsPerHost = 8;  // open at once to one host; the rest queue. 0: no limit
};

struct HttpResponse {
  long status = 0;  // HTTP status; 0 when no response arrived
  std::string body;
  HttpHeaders headers;  // names in lower case
  std::string error;    // empty when a response arrived (whatever its status)

  // True when the server answered, whatever the status.
  bool Arrived() const { return error.empty(); }
  // True when the server answered with a 2xx status.
  bool Succeeded() const { return Arrived() && status >= 200 && status < 300; }
};

}  // namespace vantry::core
