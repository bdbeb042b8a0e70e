#pragma once
// Cluster: which Solana network a wallet works on. The numbers are those of the game's settings.

#include <optional>
#include <string_view>

namespace vantry::chain {

enum class Cluster { Development = 0, Main = 1, Test = 2, Custom = 3 };

// The name Phantom's deep links use ("devnet", "mainnet-beta", "testnet"); custom nodes count as devnet.
constexpr std::string_view ClusterLinkName(Cluster c) {
  switch (c) {
    case Cluster::Main: return "mainnet-beta";
    case Cluster::Test: return "testnet";
    case Cluster::Development:
    case Cluster::Custom: return "devnet";
  }
  return "devnet";
}

// Accepts the link names, "development"/"main"/"test"/"custom" and the numbers 0..3.
constexpr std::optional<Cluster> ParseCluster(std::string_view text) {
  if (text == "devnet" || text == "development" || text == "0") return Cluster::Development;
  if (text == "mainnet-beta" || text == "mainnet" || text == "main" || text == "1") return Cluster::Main;
  if (text == "testnet" || text == "test" || text == "2") return Cluster::Test;
  if (text == "custom" || text == "3") return Cluster::Custom;
  return std::nullopt;
}

}  // namespace vantry::chain
