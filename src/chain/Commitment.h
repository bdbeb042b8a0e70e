#pragma once
// Commitment: how settled a piece of chain state must be before the node reports it. Each level implies
// the ones below it: finalized (rooted by a supermajority, cannot roll back) > confirmed (voted on by a
// supermajority) > processed (seen by this node, may still be dropped).

#include <optional>
#include <string_view>

namespace vantry::chain {

enum class Commitment { Processed = 0, Confirmed = 1, Finalized = 2 };

// The wire name: "processed", "confirmed" or "finalized".
constexpr std::string_view CommitmentName(Commitment level) {
  switch (level) {
    case Commitment::Processed: return "processed";
    case Commitment::Confirmed: return "confirmed";
    case Commitment::Finalized: return "finalized";
  }
  return "finalized";
}

// The level of a wire name, compared exactly (case-sensitive); none for any other text.
constexpr std::optional<Commitment> ParseCommitment(std::string_view name) {
  if (name == "processed") return Commitment::Processed;
  if (name == "confirmed") return Commitment::Confirmed;
  if (name == "finalized") return Commitment::Finalized;
  return std::nullopt;
}

}  // namespace vantry::chain
