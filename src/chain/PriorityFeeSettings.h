#pragma once
// PriorityFeeSettings: whether and how the game's transactions carry a compute-unit limit and price, from
// the settings "priority-fee" (off, auto, or a fixed price in micro-lamports per unit),
// "priority-fee-percentile", "priority-fee-cap" and "compute-unit-margin".

#include <cstdint>
#include <optional>
#include <string_view>

#include "chain/Cluster.h"

namespace vantry::chain {

struct PriorityFeeSettings {
  enum class Mode {
    Off,    // no Compute Budget instructions: the transaction is exactly its own instructions
    Auto,   // a price from getRecentPrioritizationFees over the accounts the transaction writes
    Fixed,  // microLamportsPerUnit
  };
  Mode mode = Mode::Off;
  // The price of Fixed, micro-lamports per compute unit.
  std::uint64_t microLamportsPerUnit = 0;
  // Auto: the percentile (0..100) of the recent slots' prices that is paid.
  double percentile = 75;
  // Auto: the highest price paid, micro-lamports per compute unit (1,000,000 is one lamport per unit).
  std::uint64_t capMicroLamportsPerUnit = 1000000;
  // The compute-unit limit is the simulation's units times (1 + unitMargin).
  double unitMargin = 0.1;

  // Off on the dev node and the development and test clusters, Auto on mainnet-beta, where transactions
  // without a priority fee wait or are dropped when blocks are busy.
  static PriorityFeeSettings DefaultFor(Cluster cluster);
  // "off", "auto" or a whole number of micro-lamports into the mode (and price) of `into`; false, leaving
  // it unchanged, for any other text.
  static bool ParseMode(std::string_view text, PriorityFeeSettings& into);
};

}  // namespace vantry::chain
