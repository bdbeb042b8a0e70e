#pragma once
// The Compute Budget program's instructions: how many compute units a transaction may use and what it
// pays per unit on top of the signature fees (the priority fee).

#include <cstdint>

#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"

namespace vantry::chain {

struct ComputeBudgetProgram {
  static constexpr PublicKey Id = PublicKey::Literal("ComputeBudget111111111111111111111111111111");
  // The most compute units one transaction may ask for.
  static constexpr std::uint32_t MaxUnits = 1400000;
  // What the runtime gives an instruction that sets no limit: builtin programs (System, Compute Budget, …)
  // and every other program.
  static constexpr std::uint32_t DefaultBuiltinUnits = 3000;
  static constexpr std::uint32_t DefaultProgramUnits = 200000;

  // Caps the transaction's compute units. Data: u8 2, then u32 LE units. No accounts.
  static TransactionInstruction SetComputeUnitLimit(std::uint32_t units);
  // The price of one compute unit in micro-lamports; the priority fee is the price times the limit
  // (asked, not used), rounded up to whole lamports. Data: u8 3, then u64 LE micro-lamports. No accounts.
  static TransactionInstruction SetComputeUnitPrice(std::uint64_t microLamportsPerUnit);
};

}  // namespace vantry::chain
