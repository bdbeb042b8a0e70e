/*
 * Supplies each cluster's default JSON-RPC address and rearranges a node's address into the forms
 * the rest of the program needs. Both rewriting functions start from Split, which cuts the text
 * into pieces and refuses one without a scheme or host. WebsocketFor joins all the pieces again
 * under a websocket scheme, while Redacted keeps those fit to show. The pieces are views into the
 * caller's text, so that text must live until the new string is built.
 */
#include "chain/ClusterEndpoints.h"

namespace vantry::chain {
namespace {

// An absolute URL cut into the pieces the functions below rearrange. `authority` excludes userinfo.
struct UrlParts {
  std::string_view scheme;    // without "://"
  std::string_view userinfo;  // with its trailing '@', or empty
  std::string_view host;      // a name, an IPv4 address or "[IPv6]"
  std::string_view port;      // digits without ':', or empty
  std::string_view path;      // from the first '/', before '?' and '#'
  std::string_view rest;      // '?query' and/or '#fragment', or empty
};

// Checks structure only: the scheme may be any text, so callers that need http or https test it
// themselves. A colon with nothing after it counts as no port.
std::optional<UrlParts> Split(std::string_view url) {
  UrlParts parts;
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  parts.scheme = url.substr(0, schemeEnd);
  std::string_view after = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = after.find_first_of("/?#");
  std::string_view authority = after.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view() : after.substr(authorityEnd);
  // The last '@' divides: "u@x@host" has the userinfo "u@x@", all of which Redacted drops.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    parts.userinfo = authority.substr(0, at + 1);
    authority = authority.substr(at + 1);
  }
  // An IPv6 address has colons of its own, so the bracketed form is cut at ']' before a port is
  // looked for.
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    parts.host = authority.substr(0, close + 1);
    authority = authority.substr(close + 1);
    if (!authority.empty() && authority[0] != ':') return std::nullopt;
    parts.port = authority.empty() ? std::string_view() : authority.substr(1);
  } else {
    const std::size_t colon = authority.find(':');
    parts.host = authority.substr(0, colon);
    parts.port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon + 1);
  }
  if (parts.host.empty()) return std::nullopt;
  for (char c : parts.port)
    if (c < '0' || c > '9') return std::nullopt;
  const std::size_t restStart = tail.find_first_of("?#");
  parts.path = tail.substr(0, restStart);
  parts.rest = restStart == std::string_view::npos ? std::string_view() : tail.substr(restStart);
  return parts;
}

}  // namespace

std::string_view ClusterEndpoints::DefaultRpc(Cluster cluster) {
  switch (cluster) {
    case Cluster::Development: return "https://api.devnet.solana.com";
    case Cluster::Test: return "https://api.testnet.solana.com";
    case Cluster::Main: return "https://api.mainnet-beta.solana.com";
    case Cluster::Custom:
    case Cluster::Local: return "http://127.0.0.1:8899";
  }
  return "http://127.0.0.1:8899";
}

std::optional<std::string> ClusterEndpoints::WebsocketFor(std::string_view rpcUrl) {
  auto parts = Split(rpcUrl);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return std::nullopt;
  std::string out = parts->scheme == "https" ? "wss://" : "ws://";
  out.append(parts->userinfo).append(parts->host);
  if (!parts->port.empty()) {
    // Split let only digits through, and at most five of them keep std::stoi in range. Port 65535
    // is refused because it has no successor; 8899 becomes 8900.
    if (parts->port.size() > 5) return std::nullopt;
    const int port = std::stoi(std::string(parts->port));
    if (port < 1 || port >= 65535) return std::nullopt;
    out += ":" + std::to_string(port + 1);
  }
  out.append(parts->path).append(parts->rest);
  return out;
}

std::string ClusterEndpoints::Redacted(std::string_view url) {
  auto parts = Split(url);
  if (!parts) return "(not a URL)";
  std::string out(parts->scheme);
  out.append("://").append(parts->host);
  if (!parts->port.empty()) out.append(":").append(parts->port);
  // Several providers put the key in the path (…/v2/KEY, …/TOKEN/): a path is only said to exist.
  out.append(parts->path.size() > 1 ? std::string_view("/…") : parts->path);
  return out;
}

}  // namespace vantry::chain
