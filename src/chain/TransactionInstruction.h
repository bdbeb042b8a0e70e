#pragma once
// One instruction of a transaction before compilation: the program, the accounts it touches and its data.

#include <vector>

#include "chain/PublicKey.h"
#include "core/Bytes.h"

namespace vantry::chain {

// An account an instruction uses, and how.
struct AccountMeta {
  PublicKey key;
  // The transaction must carry this key's signature.
  bool isSigner = false;
  // The instruction may change the account (its lamports or data).
  bool isWritable = false;

  static AccountMeta Writable(const PublicKey& key, bool signer = false) { return {key, signer, true}; }
  static AccountMeta ReadOnly(const PublicKey& key, bool signer = false) { return {key, signer, false}; }
};

struct TransactionInstruction {
  PublicKey programId;
  // In the order the program expects them.
  std::vector<AccountMeta> accounts;
  core::Bytes data;
};

}  // namespace vantry::chain
