#pragma once
// GatewayAddress: the http(s) address an NFT's document or image is fetched from. `ipfs://` and `ar://`
// addresses, as minters write them on chain and in documents, become addresses on an IPFS or Arweave
// gateway; every other text is returned unchanged (the HTTP client refuses what is not http(s)).
// Stateless apart from the two gateway settings; main thread only.

#include <optional>
#include <string>

namespace vantry {

class GatewayAddress {
 public:
  // Gateway bases, ending in "/": "ipfs://<cid>/<path>" → IpfsGateway + "<cid>/<path>", "ar://<id>" →
  // ArweaveGateway + "<id>". Settings "ipfs-gateway" and "arweave-gateway".
  static inline std::string IpfsGateway = "https://ipfs.io/ipfs/";
  static inline std::string ArweaveGateway = "https://arweave.net/";

  // `uri` on its gateway, or unchanged. The scheme is matched without regard to case; "ipfs://ipfs/<cid>"
  // (a common mistake) loses its second "ipfs/". An ipfs:// or ar:// address with nothing after the scheme
  // stays as it is, and so is refused by the HTTP client.
  static std::string Resolve(const std::string& uri);

  // A gateway setting as a base: an http(s) address with a host, given a trailing "/" if it has none;
  // none for anything else (the caller keeps the default and says so).
  static std::optional<std::string> GatewayBase(const std::string& setting);
};

}  // namespace vantry
