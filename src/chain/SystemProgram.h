#pragma once
// The System program's instructions that the game uses.

#include "chain/Lamports.h"
#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"

namespace vantry::chain {

struct SystemProgram {
  static constexpr PublicKey Id = PublicKey::Literal("11111111111111111111111111111111");

  // Moves `amount` from `from` (writable signer) to `to` (writable). Data: u32 LE 2, then u64 LE lamports.
  static TransactionInstruction Transfer(const PublicKey& from, const PublicKey& to, Lamports amount);
};

}  // namespace vantry::chain
