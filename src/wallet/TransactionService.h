#pragma once
// TransactionService: follows a sent transaction until the node reports the wanted commitment level, and
// sends the demonstration transfer of 0.1 SOL. Every step is told to the player as a notice. Registers
// itself in the service registry when created. Main thread only; each polling run is a routine of this
// component, so it stops (without notice or callback) if the component's object goes inactive.

#include <functional>
#include <optional>
#include <string>

#include "chain/RpcRecords.h"
#include "chain/Transaction.h"
#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

class TransactionService : public engine::Component {
 public:
  // Target levels; their names are compared, exactly, with the node's confirmationStatus.
  enum class TransactionResult : std::int32_t { processed = 0, confirmed = 1, finalized = 2 };
  static const char* Name(TransactionResult level);

  static constexpr int MaxTries = 30;
  static constexpr float SecondsBetweenTries = 1.5f;  // scaled game time between a response and the next request
  static constexpr std::uint64_t TransferLamports = 100000000;  // 0.1 SOL

  // Receiver of the demonstration transfer (base58). A setting.
  std::string EditorExampleWalletPublicKey;

  void Awake() override;

  // Starts one polling run and returns at once; `onSignatureFinalized` runs once when the level is reached.
  void CheckSignatureStatus(const std::string& signature, std::function<void()> onSignatureFinalized,
                            TransactionResult transactionResult);
  engine::Routine CheckSignatureStatusRoutine(std::string signature, std::function<void()> onSignatureFinalized,
                                              TransactionResult transactionResult);
  // Starts sending 0.1 SOL from the logged-in wallet to `toPublicKey` and returns at once.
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
