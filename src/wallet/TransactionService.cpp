/*
 * Sends a fixed SOL transfer and follows signatures until they reach a wanted confirmation level,
 * telling the player of the steps through blimp messages. Transfer fetches a blockhash, builds and
 * budgets the transaction, then lets the wallet send it or has it signed and sends the bytes
 * itself; either way the signature goes to CheckSignatureStatus. That starts a routine which polls
 * the node, sends the same bytes again while the node does not know them, and ends on success, a
 * failed transaction, expiry or the try limit.
 */
#include "wallet/TransactionService.h"

#include "chain/SystemProgram.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

using core::Log;

const char* TransactionService::Name(TransactionResult level) {
  switch (level) {
    case TransactionResult::processed: return "processed";
    case TransactionResult::confirmed: return "confirmed";
    case TransactionResult::finalized: return "finalized";
  }
  // Reached only by a value outside the enum, which is then held to the strictest level.
  return "finalized";
}

void TransactionService::Awake() { ServiceFactory::Instance().RegisterSingleton<TransactionService>(this); }

void TransactionService::Notice(const std::string& text) {
  ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(ShowBlimpMessage(text));
}

// Returns at once; the outcome comes later through notices, and the callback runs only on success.
// A `resend` with bytes has them sent again while the signature is unknown; one without bytes only
// adds the watch for expiry.
void TransactionService::CheckSignatureStatus(const std::string& signature, std::function<void()> onSignatureFinalized,
                                              TransactionResult transactionResult, std::optional<Resend> resend) {
  if (signature.empty()) {
    Notice("Signature was empty: " + signature + ".");
    return;
  }
  StartRoutine(
      CheckSignatureStatusRoutine(signature, std::move(onSignatureFinalized), transactionResult, std::move(resend)));
}

// Parameters are taken by value because the routine outlives the call that started it.
engine::Routine TransactionService::CheckSignatureStatusRoutine(std::string signature,
                                                                std::function<void()> onSignatureFinalized,
                                                                TransactionResult transactionResult,
                                                                std::optional<Resend> resend) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  const std::string target = Name(transactionResult);
  bool transactionFinalized = false;
  int counter = 0;
  const std::optional<chain::Signature> parsed = chain::Signature::FromBase58(signature);
  // With neither bytes nor an expiry height, the newest blockhash's height becomes the limit. A
  // transaction signed earlier carries a blockhash that runs out no later than this one. If the
  // read fails, the limit stays unset.
  if (resend && resend->wire.empty() && !resend->lastValidBlockHeight && wallet) {
    auto asking = wallet->ActiveRpcClient().GetLatestBlockhash(chain::Commitment::Processed);
    auto latest = co_await asking;
    if (latest) resend->lastValidBlockHeight = latest.result->value.lastValidBlockHeight;
  }
  // A known expiry height can end the loop by itself, so such a transaction gets its own try
  // limit.
  const int maxTries = resend && resend->lastValidBlockHeight ? MaxTriesWhileValid : MaxTries;
  while (!transactionFinalized && counter < maxTries) {
    ++counter;
    std::optional<chain::RequestResult<chain::ResponseValue<std::vector<std::optional<chain::SignatureStatus>>>>>
        response;
    if (wallet && parsed) {
      std::vector<chain::Signature> signatures{*parsed};
      auto request = wallet->ActiveRpcClient().GetSignatureStatuses(std::move(signatures), true);
      response = co_await request;
    }
    if (response && !*response) {
      // The node did not answer, or answered in a shape that cannot be read: that says nothing about the
      // transaction, so it is asked again rather than reported missing.
      Log::Info("The status of " + signature + " could not be read (" + response->reason + "); asking again");
    } else if (response && response->result->value.size() != 1) {
      Log::Info("The node answered " + std::to_string(response->result->value.size()) +
                " statuses for one signature (" + signature + "); asking again");
    } else if (!response) {
      // No request was made: there was no wallet when the routine began, or the signature is not
      // valid base58.
      Notice("There is no transaction for Signature: " + signature + ".");
    } else {
      for (const auto& entry : response->result->value) {
        // An empty entry means the node does not know the signature, so it may still be on its
        // way, lost or expired.
        if (!entry) {
          Notice("Signature is not yet processed. Try: " + std::to_string(counter) + ". Retry in 2 seconds.");
          if (resend && wallet) {
            if (resend->lastValidBlockHeight) {
              auto asking = wallet->ActiveRpcClient().GetBlockHeight(chain::Commitment::Confirmed);
              auto height = co_await asking;
              // The last valid height itself still counts: with a limit of 1000, a block height of
              // 1000 keeps trying and 1001 ends it. An unreadable height is no proof of expiry, so
              // the routine carries on.
              if (height && *height.result > *resend->lastValidBlockHeight) {
                Notice("The transaction expired before it landed; nothing was spent.");
                Log::Warning("Transaction " + signature + " expired: block height " + std::to_string(*height.result) +
                             " is past its last valid block height " + std::to_string(*resend->lastValidBlockHeight));
                co_return;
              }
            }
            // The answer holds a single entry here, so this leads straight to the pause before the
            // next try.
            if (resend->wire.empty()) continue;  // followed only
            // The same signed bytes: the node takes them once, however often they arrive.
            chain::SendOptions again;
            // The node need not simulate these bytes again, and with no retries of its own the
            // repeating is left to this loop.
            again.skipPreflight = true;
            again.maxRetries = 0;
            auto sending = wallet->ActiveRpcClient().SendTransaction(resend->wire, again);
            auto sent = co_await sending;
            if (!sent) Log::Info("Sending " + signature + " again failed: " + sent.reason);
          }
        } else if (entry->Failed()) {
          // A transaction that landed with an error is not a success: say so, stop, and skip the callback.
          Notice("Transaction failed: " + entry->err);
          Log::Warning("Transaction " + signature + " failed: " + entry->err);
          co_return;
        } else if (entry->confirmationStatus == target || entry->confirmationStatus == "finalized") {
          Notice("Transaction finalized");
          transactionFinalized = true;
          // Runs at most once, since the flag set above ends the loop after the coming pause.
          if (onSignatureFinalized) onSignatureFinalized();
        } else {
          // The count may be absent and then leaves a blank; with 12 the notice reads "Signature
          // result 12/31 status: confirmed target: finalized".
          std::string confirmations = entry->confirmations ? std::to_string(*entry->confirmations) : std::string();
          Notice("Signature result " + confirmations + "/31 status: " + entry->confirmationStatus +
                 " target: " + target);
        }
      }
    }
    auto pause = core::MainLoop::Main().Delay(SecondsBetweenTries);  // unscaled: a paused game keeps following
    co_await pause;
  }
  // Expiry and a failed transaction have already returned, so this speaks only of used-up tries,
  // where the outcome is unknown.
  if (!transactionFinalized) Notice("Tried " + std::to_string(counter) + " times. The transaction probably failed :( ");
}

void TransactionService::TransferSolanaToPubkey(const std::string& toPublicKey) {
  core::StartDetached(Transfer(toPublicKey));
}

// Owns its copy of the key, as the detached task may run on after the caller's string is gone.
core::Task<void> TransactionService::Transfer(std::string toPublicKey) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  if (!wallet) {
    Log::Warning("No wallet is logged in; nothing is sent");
    co_return;
  }
  if (toPublicKey.empty()) {
    Notice("No transfer receiver is set for this cluster (transfer-receiver); nothing is sent.");
    co_return;
  }
  // Serves twice: its hash goes into the transaction, and its last valid block height later tells
  // the follower when to give up.
  auto blockHash = co_await wallet->ActiveRpcClient().GetRecentBlockhash(chain::Commitment::Confirmed);
  if (!blockHash) {
    Notice("Block hash null. Connected to internet?");
    co_return;
  }
  auto transaction = CreateUnsignedTransferSolTransaction(toPublicKey, blockHash.result->value);
  if (!transaction) co_return;
  auto budgeting = wallet->WithComputeBudget(std::move(*transaction));
  auto budgeted = co_await budgeting;
  chain::SendOptions options;
  options.preflightCommitment = chain::Commitment::Confirmed;  // the blockhash's level
  chain::RequestResult<chain::Signature> sent;
  core::Bytes wire;  // what is sent again while it may land; none when the wallet sent it itself
  if (wallet->SendsItself()) {
    // The wallet sends it; the game follows the signature it reported, checked over our message.
    auto sentByWallet = co_await wallet->SendInWallet(std::move(budgeted.transaction), options);
    sent.success = static_cast<bool>(sentByWallet);
    if (sentByWallet)
      sent.result = sentByWallet.Value();
    else
      sent.reason = sentByWallet.Error();
  } else {
    auto signedTransaction = co_await wallet->SignTransaction(std::move(budgeted.transaction));
    // Serialized only when signing worked; the blank failure is a filler that is not shown,
    // because the signing error is reported first.
    auto serialized =
        signedTransaction ? signedTransaction.Value().Serialize() : core::Result<core::Bytes>(core::Fail(""));
    if (!signedTransaction) {
      sent.reason = signedTransaction.Error();
    } else if (!serialized) {
      sent.reason = "the signed transfer: " + serialized.Error();
    } else {
      wire = std::move(serialized).Value();
      // The bytes stay in `wire` after sending, since the follower needs exactly these to send
      // again.
      sent = co_await wallet->ActiveRpcClient().SendTransaction(wire, options);
      // With no answer the transfer may still have reached the node. Reporting it as unsent could
      // lead the player to pay twice, so it is followed under its own signature.
      if (TakeUnansweredAsSent(sent, signedTransaction.Value()))
        Log::Warning("The node did not answer the transfer; following " + sent.result->ToBase58() +
                     " and sending it again");
    }
  }
  if (!sent) {
    // Said to the player too: a wallet that refused or answered wrongly is the player's business.
    Log::Warning("The transfer could not be sent: " + sent.reason);
    if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
      router->RaiseMessage(ShowBlimpMessage("The transfer was not sent. " + sent.reason));
    co_return;
  }
  // Built on the first transfer and copied into each follower, so that a landed transfer refreshes
  // the balance shown.
  if (!_balanceChanged)
    _balanceChanged = [] {
      ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(SolBalanceChangedMessage{});
    };
  // After a wallet-sent transfer `wire` is empty: the signature is followed and checked for
  // expiry, but nothing is sent again.
  CheckSignatureStatus(sent.result->ToBase58(), _balanceChanged, TransactionResult::finalized,
                       Resend{std::move(wire), blockHash.result->value.lastValidBlockHeight});
}

// Changes `sent` into a success when the node gave no answer at all, and returns whether it did.
// The id is known without the node because a Solana transaction is identified by its first
// signature.
bool TransactionService::TakeUnansweredAsSent(chain::RequestResult<chain::Signature>& sent,
                                              const chain::Transaction& signedTransaction) {
  const std::optional<chain::Signature> ownId = signedTransaction.Id();
  // An HTTP status or an error code means that something answered, so that failure stands; without
  // an own signature there would be nothing to follow.
  if (sent || sent.httpStatus != 0 || sent.errorCode || !ownId) return false;
  sent.success = true;
  sent.result = *ownId;
  return true;
}

// Builds the transfer of TransferLamports from the logged-in key; the amount is not a parameter.
// Gives nothing when no key is available, a key does not parse or the build fails, and Transfer
// then ends without sending.
std::optional<chain::Transaction> TransactionService::CreateUnsignedTransferSolTransaction(
    const std::string& toPublicKey, const chain::RecentBlockhash& blockHash) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  std::string from;
  if (!holder || !holder->TryGetPhantomPublicKey(from)) return std::nullopt;
  auto sender = chain::PublicKey::FromBase58(from);
  auto receiver = chain::PublicKey::FromBase58(toPublicKey);
  if (!sender || !receiver) {
    Log::Warning("Not a public key: " + toPublicKey);
    return std::nullopt;
  }
  std::vector<chain::TransactionInstruction> instructions{
      chain::SystemProgram::Transfer(*sender, *receiver, chain::Lamports(TransferLamports))};
  auto transaction = chain::Transaction::Create(*sender, instructions, blockHash.blockhash);
  if (!transaction) {
    Log::Warning("The transfer could not be built: " + transaction.Error());
    return std::nullopt;
  }
  return std::move(transaction).Value();
}

}  // namespace vantry
