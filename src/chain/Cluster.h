#pragma once
// Cluster: which Solana network a wallet works on. The numbers are those of the game's settings.

#include <optional>
#include <string_view>

namespace vantry::chain {

// Local is a node on this machine (the dev node); Custom any other node named by its address.
enum class Cluster { Development = 0, Main = 1, Test = 2, Custom = 3, Local = 4 };

// The name Phantom's deep links use ("devnet", "mainnet-beta", "testnet"); local and custom nodes count as
// devnet (the protocol has no other name for them).
constexpr std::string_view ClusterLinkName(Cluster c) {
  switch (c) {
    case Cluster::Main: return "mainnet-beta";
    case Cluster::Test: return "testnet";
    case Cluster::Development:
    case Cluster::Custom:
    case Cluster::Local: return "devnet";
  }
  return "devnet";
}

// Accepts the link names, "localnet"/"localhost", "development"/"main"/"test"/"custom" and the numbers 0..4.
constexpr std::optional<Cluster> ParseCluster(std::string_view text) {
  if (text == "devnet" || text == "development" || text == "0") return Cluster::Development;
  if (text == "mainnet-beta" || text == "mainnet" || text == "main" || text == "1") return Cluster::Main;
  if (text == "testnet" || text == "test" || text == "2") return Cluster::Test;
  if (text == "custom" || text == "3") return Cluster::Custom;
  if (text == "localnet" || text == "localhost" || text == "local" || text == "4") return Cluster::Local;
  return std::nullopt;
}

}  // namespace vantry::chain
