#pragma once
// NodeChoice: which cluster the game works on and the node it reads from and sends to, from the settings
// "cluster" (localnet, devnet, testnet, mainnet-beta; localnet by default), "rpc" (overrides the cluster's
// public endpoint), "ws" (overrides the websocket derived from rpc; "none" for no websocket) and
// "rpc-header" (lines of "Name: value", sent on every JSON-RPC request and the websocket upgrade). The
// wallets are told the same cluster the node is chosen from.

#include <string>
#include <vector>

#include "chain/Cluster.h"
#include "core/HttpTypes.h"

namespace vantry::app {

struct Settings;

struct NodeChoice {
  chain::Cluster cluster = chain::Cluster::Local;
  std::string rpc;
  std::string ws;  // empty: no websocket
  core::HttpHeaders headers;
  std::vector<std::string> warnings;  // for the log; they never carry a header's value or an address's key

  // Whether the cluster is a node of this machine or one named only by address, where the dev node's demo
  // accounts (receivers, program, token) are the defaults.
  bool DevelopmentDefaults() const { return cluster == chain::Cluster::Local || cluster == chain::Cluster::Custom; }

  static NodeChoice From(const Settings& settings);
  // "Name: value" lines into headers; a line that is not a header (no name, a character a name may not
  // hold, a control character in the value) is left out with a warning that names only the line's number.
  static core::HttpHeaders ParseHeaders(const std::string& lines, std::vector<std::string>& warnings);
};

}  // namespace vantry::app
