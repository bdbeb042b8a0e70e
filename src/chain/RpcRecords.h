#pragma once
// The records that the RPC client's calls yield and take, in the shapes of a current node's answers.
// Every u64 of the wire (lamports, slots, rentEpoch = 2^64-1) is held as an integer, never a double.
//
// Sections: answers wrapped in a context · blockhashes and fees · signatures and simulation ·
// accounts and filters · sending · the node.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "chain/AccountInfo.h"
#include "chain/Blockhash.h"
#include "chain/Commitment.h"
#include "chain/Lamports.h"
#include "chain/PublicKey.h"
#include "core/Bytes.h"

namespace vantry::chain {

// ---- answers wrapped in a context ---------------------------------------------------------------------

// `{context:{slot}, value}`: a value and the slot at which the node read it.
template <class T>
struct ResponseValue {
  std::uint64_t slot = 0;
  T value{};
};

// getAccountInfo's value and an account notification's: the account, or none when no account exists at
// the address (or a notification tells that it was closed).
using AccountInfoResponse = ResponseValue<std::optional<AccountInfo>>;

// ---- blockhashes and fees -------------------------------------------------------------------------------

// What callers of the recent-blockhash request get, whichever method the node supports.
struct RecentBlockhash {
  Blockhash blockhash;
  // The fee per signature (the node's figure, or 5000 when the node cannot say).
  Lamports lamportsPerSignature{5000};
  // The last block height at which a transaction with this blockhash is accepted; none when the node's
  // answer did not say (old nodes).
  std::optional<std::uint64_t> lastValidBlockHeight;
};

// getLatestBlockhash's value.
struct LatestBlockhash {
  Blockhash blockhash;
  std::uint64_t lastValidBlockHeight = 0;
};

// One entry of getRecentPrioritizationFees: for one recent slot, the lowest compute-unit price
// (micro-lamports per unit) paid by a transaction there that wrote one of the asked accounts.
struct PrioritizationFee {
  std::uint64_t slot = 0;
  std::uint64_t microLamportsPerUnit = 0;
};

// ---- signatures and simulation ----------------------------------------------------------------------------

// One entry of getSignatureStatuses.
struct SignatureStatus {
  std::uint64_t slot = 0;
  // Blocks voted on since; none once the slot is rooted (finalized).
  std::optional<std::uint64_t> confirmations;
  // The TransactionError as JSON text (e.g. `{"InstructionError":[0,{"Custom":1}]}`); empty when the
  // transaction succeeded.
  std::string err;
  // The level reached as the node wrote it ("processed", "confirmed", "finalized"); empty when the node
  // reported none. Kept as text so callers can compare it exactly with a level's name.
  std::string confirmationStatus;

  bool Failed() const { return !err.empty(); }
  // The level reached, or none when the text is not one of the three names.
  std::optional<Commitment> Level() const { return ParseCommitment(confirmationStatus); }
};

// simulateTransaction's value, and the data of a -32002 preflight failure.
struct SimulationResult {
  // The TransactionError as JSON text; empty when the simulation succeeded.
  std::string err;
  std::vector<std::string> logs;
  std::optional<std::uint64_t> unitsConsumed;
};

// ---- accounts and filters ---------------------------------------------------------------------------------

// One entry of getProgramAccounts: an account and its address.
struct ProgramAccount {
  PublicKey publicKey;
  AccountInfo account;
};

// One filter of getProgramAccounts; an account is returned only when every filter matches.
struct AccountFilter {
  enum class Kind { Memcmp, DataSize };
  Kind kind = Kind::Memcmp;
  // Memcmp: the account data at `offset` starts with `bytes` (sent as base58; the node takes at most
  // 128 bytes).
  std::uint64_t offset = 0;
  core::Bytes bytes;
  // DataSize: the account data is exactly this many bytes.
  std::uint64_t dataSize = 0;

  static AccountFilter Memcmp(std::uint64_t offset, core::Bytes bytes) {
    return AccountFilter{Kind::Memcmp, offset, std::move(bytes), 0};
  }
  static AccountFilter DataSize(std::uint64_t size) { return AccountFilter{Kind::DataSize, 0, {}, size}; }
};

// ---- sending ------------------------------------------------------------------------------------------------

struct SendOptions {
  // Whether the node skips its checks (signatures, a simulation) before forwarding the transaction.
  bool skipPreflight = false;
  // The state the preflight simulation runs against.
  Commitment preflightCommitment = Commitment::Finalized;
  // How often the node retries forwarding; none: until the blockhash expires.
  std::optional<std::uint32_t> maxRetries;
};

// ---- the node -----------------------------------------------------------------------------------------------

// getVersion's value.
struct NodeVersion {
  std::string solanaCore;  // e.g. "2.2.7"
  std::optional<std::uint64_t> featureSet;
};

}  // namespace vantry::chain
