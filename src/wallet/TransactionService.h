#pragma once
// TransactionService: follows a sent transaction until the node reports the wanted commitment level, and
// sends the demonstration transfer of 0.1 SOL. Every step is told to the player as a notice. Registers
// itself in the service registry when created. Main thread only; each polling run is a routine of this
// component, so it stops (without notice or callback) if the component's object goes inactive. The
// polling waits on the loop's unscaled clock: a paused game keeps following its transactions.

#include <functional>
#include <optional>
#include <string>

#include "chain/RequestResult.h"
#include "chain/RpcRecords.h"
#include "chain/Signature.h"
#include "chain/Transaction.h"
#include "core/Bytes.h"
#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

class TransactionService : public engine::Component {
 public:
  // Target levels; their names are compared, exactly, with the node's confirmationStatus.
  enum class TransactionResult : std::int32_t { processed = 0, confirmed = 1, finalized = 2 };
  static const char* Name(TransactionResult level);

  static constexpr int MaxTries = 30;
  // Tries while a transaction that is sent again may still land (its blockhash is valid); a bound for a
  // node whose block height does not move.
  static constexpr int MaxTriesWhileValid = 120;
  static constexpr double SecondsBetweenTries = 2;  // real (unscaled) seconds between a response and the next request
  static constexpr std::uint64_t TransferLamports = 100000000;  // 0.1 SOL

  // Receiver of the demonstration transfer (base58). A setting.
  std::string EditorExampleWalletPublicKey;

  // What a polling run needs to send a transaction again while the node does not know it: its signed wire
  // bytes (the same bytes land once, whatever the number of sends) and the last block height at which its
  // blockhash is accepted, past which it can no longer land. Empty `wire`: the transaction is followed
  // only, never sent (an airdrop, which the node made: asking again would be a second airdrop); without a
  // height either, the run takes the newest blockhash's when it starts, which a transaction the node made
  // just before cannot outlive.
  struct Resend {
    core::Bytes wire;
    std::optional<std::uint64_t> lastValidBlockHeight;
  };
  // An airdrop's: followed until it lands or can no longer land, never asked for again.
  static Resend FollowOnly() { return {}; }
  // A send the node did not answer at all (the connection dropped) may still have reached it: it is
  // turned into a success under `signedTransaction`'s own signature, to be followed and sent again, which
  // lands it once either way. True when it did so; a send the node answered is left as it is.
  static bool TakeUnansweredAsSent(chain::RequestResult<chain::Signature>& sent,
                                   const chain::Transaction& signedTransaction);

  void Awake() override;

  // Starts one polling run and returns at once; `onSignatureFinalized` runs once when the level is reached.
  // With `resend`, each try that finds the transaction unknown sends its bytes again, and a block height
  // past its last valid one ends the run with "The transaction expired before it landed; nothing was
  // spent."
  void CheckSignatureStatus(const std::string& signature, std::function<void()> onSignatureFinalized,
                            TransactionResult transactionResult, std::optional<Resend> resend = std::nullopt);
  engine::Routine CheckSignatureStatusRoutine(std::string signature, std::function<void()> onSignatureFinalized,
                                              TransactionResult transactionResult,
                                              std::optional<Resend> resend = std::nullopt);
  // Starts sending 0.1 SOL from the logged-in wallet to `toPublicKey` and returns at once. The wallet signs;
  // the signed bytes are sent and followed to finalized with resend and expiry (as a highscore's are).
  void TransferSolanaToPubkey(const std::string& toPublicKey);
  // The unsigned transfer, or none when nobody is logged in or `toPublicKey` is not a key.
  std::optional<chain::Transaction> CreateUnsignedTransferSolTransaction(const std::string& toPublicKey,
                                                                         const chain::RecentBlockhash& blockHash);

 private:
  core::Task<void> Transfer(std::string toPublicKey);
  void Notice(const std::string& text);
  std::function<void()> _balanceChanged;  // shared by every transfer, made on first use
};

}  // namespace vantry
