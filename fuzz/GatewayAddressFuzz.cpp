// libFuzzer target: the addresses of NFT documents and images (ipfs://, ar://, anything a minter wrote) and
// the gateway settings. An ipfs:// or ar:// address lands on its gateway's host and path, never on a host
// of the input's choosing; any other text comes back unchanged. A gateway setting that is taken is an
// http(s) base with a host, no userinfo, query, fragment or whitespace, ending in "/", and taken again as
// it is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "nft/GatewayAddress.h"

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

void CheckResolve(const std::string& uri) {
  using vantry::GatewayAddress;
  const std::string out = GatewayAddress::Resolve(uri);
  if (out == uri) return;
  for (const std::string* gateway : {&GatewayAddress::IpfsGateway, &GatewayAddress::ArweaveGateway}) {
    // Nothing after the base may begin a new authority ("//host").
    if (StartsWith(out, *gateway) && out.size() > gateway->size() && out[gateway->size()] != '/') return;
  }
  __builtin_trap();
}

void CheckGatewayBase(const std::string& setting) {
  using vantry::GatewayAddress;
  const auto base = GatewayAddress::GatewayBase(setting);
  if (!base) return;
  std::string lower(*base);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  const std::size_t scheme = StartsWith(lower, "https://") ? 8 : StartsWith(lower, "http://") ? 7 : 0;
  if (scheme == 0 || base->back() != '/') __builtin_trap();
  if (base->find_first_of("?# \t\r\n") != std::string::npos) __builtin_trap();
  const std::string host = base->substr(scheme, base->find('/', scheme) - scheme);
  if (host.empty() || host.find('@') != std::string::npos) __builtin_trap();
  if (GatewayAddress::GatewayBase(*base) != base) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckResolve(text);
  CheckGatewayBase(text);
  // The same content id behind both schemes, as documents write them.
  CheckResolve("ipfs://" + text);
  CheckResolve("ar://" + text);
  return 0;
}
