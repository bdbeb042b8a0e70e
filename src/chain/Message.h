#pragma once
// Message: a compiled legacy transaction message, the bytes every signer signs.
//
// Compilation follows @solana/web3.js 1.x (`Transaction.compileMessage`) so that our bytes equal those of
// other clients for the same inputs:
//   1. every instruction's accounts in order, then each distinct program id as a read-only non-signer;
//   2. duplicates merged into the first occurrence, signer and writable flags OR-ed;
//   3. a stable sort: signers first, then writable first, then by the base58 text in English collation
//      (case-insensitive first, lower case before upper case on a tie: what JavaScript's
//      `localeCompare(.., 'en', {caseFirst: 'lower'})` gives);
//   4. the fee payer moved (or added) to the front as a writable signer;
//   5. the header counts the signers, the read-only signers and the read-only non-signers.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "chain/Blockhash.h"
#include "chain/ByteReader.h"
#include "chain/PublicKey.h"
#include "chain/TransactionInstruction.h"
#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::chain {

// The three counts that say which account keys sign and which are writable.
struct MessageHeader {
  // The first keys, which must sign; the fee payer is the first of them.
  std::uint8_t numRequiredSignatures = 0;
  // The last of the signing keys that are read-only.
  std::uint8_t numReadonlySignedAccounts = 0;
  // The last of all keys that are read-only (and do not sign).
  std::uint8_t numReadonlyUnsignedAccounts = 0;

  friend bool operator==(const MessageHeader&, const MessageHeader&) = default;
};

// An instruction with its program and accounts replaced by indices into the message's account keys.
struct CompiledInstruction {
  std::uint8_t programIdIndex = 0;
  std::vector<std::uint8_t> accountIndices;
  core::Bytes data;

  friend bool operator==(const CompiledInstruction&, const CompiledInstruction&) = default;
};

class Message {
 public:
  MessageHeader header;
  std::vector<PublicKey> accountKeys;
  Blockhash recentBlockhash;
  std::vector<CompiledInstruction> instructions;

  // Fails when the keys do not fit one-byte indices (more than 256), a count does not fit its
  // compact-u16 prefix, or the fee payer is an instruction's program (the runtime refuses that).
  [[nodiscard]] static core::Result<Message> Compile(const PublicKey& feePayer,
                                                     std::span<const TransactionInstruction> instructions,
                                                     const Blockhash& recentBlockhash);

  // The wire form: header, keys, blockhash, instructions. What signers sign and getFeeForMessage takes.
  core::Bytes Serialize() const;

  // Reads one legacy message from untrusted bytes and checks it the way the runtime sanitises one
  // (header counts within the keys, a writable fee payer, indices in range, no program at index 0,
  // no duplicate keys). A versioned message (first byte with the high bit set) is refused.
  [[nodiscard]] static core::Result<Message> Read(ByteReader& reader);
  // The same for a buffer that holds exactly one message.
  [[nodiscard]] static core::Result<Message> Parse(core::ByteView bytes);

  const PublicKey& FeePayer() const { return accountKeys.front(); }
  bool IsSigner(std::size_t index) const { return index < header.numRequiredSignatures; }
  bool IsWritable(std::size_t index) const;
  // The keys whose signatures the transaction carries, in signature order.
  std::span<const PublicKey> SignerKeys() const {
    return std::span<const PublicKey>(accountKeys.data(), header.numRequiredSignatures);
  }

  friend bool operator==(const Message&, const Message&) = default;
};

// Whether `a` sorts before `b` in the base58 collation of step 3 above.
bool Base58CollationLess(std::string_view a, std::string_view b);

}  // namespace vantry::chain
