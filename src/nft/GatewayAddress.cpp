/*
 * Rewrites content addresses onto a configured gateway and checks the text of a gateway setting.
 * Both work on string views over the caller's text and build a new string only at the end.
 */
#include "nft/GatewayAddress.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vantry {

namespace {
// The size check comes first because std::equal reads as many characters of the text as the prefix
// has. The casts keep tolower defined for negative chars.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}
}  // namespace

std::string GatewayAddress::Resolve(const std::string& uri) {
  std::string_view rest(uri);
  const std::string* base = nullptr;
  if (StartsWithNoCase(rest, "ipfs://")) {
    rest.remove_prefix(7);
    if (StartsWithNoCase(rest, "ipfs/")) rest.remove_prefix(5);
    base = &IpfsGateway;
  } else if (StartsWithNoCase(rest, "ar://")) {
    rest.remove_prefix(5);
    base = &ArweaveGateway;
  }
  // Leading slashes would make the path start a new authority on some parsers; the content id never has them.
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (!base || rest.empty()) return uri;
  return *base + std::string(rest);
}

std::optional<std::string> GatewayAddress::GatewayBase(const std::string& setting) {
  std::string_view s(setting);
  std::size_t scheme = 0;
  if (StartsWithNoCase(s, "https://"))
    scheme = 8;
  else if (StartsWithNoCase(s, "http://"))
    scheme = 7;
  else
    return std::nullopt;
  const std::size_t hostEnd = s.find_first_of("/?#", scheme);
  const std::string_view host = s.substr(scheme, hostEnd == std::string_view::npos ? s.npos : hostEnd - scheme);
  if (host.empty() || host.find('@') != std::string_view::npos) return std::nullopt;
  // A query or fragment in the base would swallow the content id appended to it.
  if (s.find_first_of("?# \t\r\n") != std::string_view::npos) return std::nullopt;
  std::string base(setting);
  if (base.back() != '/') base += '/';
  return base;
}

}  // namespace vantry
