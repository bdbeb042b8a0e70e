#pragma once
// ClusterEndpoints: where a cluster's nodes are, and what of a node's address may be shown. The public
// endpoints of devnet, testnet and mainnet-beta are the foundation's (rate-limited, "not intended for
// production"); local and custom clusters default to the dev node's (JSON-RPC on 8899, websocket on 8900).

#include <optional>
#include <string>
#include <string_view>

#include "chain/Cluster.h"

namespace vantry::chain {

struct ClusterEndpoints {
  // The default JSON-RPC address of `cluster`.
  static std::string_view DefaultRpc(Cluster cluster);
  // The websocket address that belongs to a JSON-RPC address, as the ecosystem's clients derive it:
  // https → wss, anything else → ws; an explicit port becomes port + 1 (a validator's websocket listens
  // there), no port stays none (a proxy on the default port upgrades); userinfo, path and query are kept
  // (providers put their key there). None for a text that is not an http(s) address with a host.
  static std::optional<std::string> WebsocketFor(std::string_view rpcUrl);
  // The address as it may be logged or shown: scheme, host and port, and "/…" for a path. Userinfo, path,
  // query and fragment go (providers put keys in each); a text that is not an address becomes "(not a URL)".
  static std::string Redacted(std::string_view url);
};

}  // namespace vantry::chain
