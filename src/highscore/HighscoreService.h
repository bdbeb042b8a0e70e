#pragma once
// HighscoreService: the highscore of every NFT the NFT service has loaded, read from and written to the
// NFT's account of the highscore program. When an NFT arrives it gets a fresh entry and its account is
// read; every completed read that finds a score updates the entry and raises NewHighscoreLoadedMessage.
// Arrivals are read in batches: their accounts are gathered for up to HighscoreReadWindowSeconds (or until
// 100 wait, or the load finishes) and read with one getMultipleAccounts; each NFT's outcome, notice and
// message are the same as a read of its own, in arrival order. SafeHighScore writes a score: it checks the balance
// (with an airdrop off the main network), builds the one-instruction transaction, has the wallet sign it, sends it and
// follows it to confirmed, after which the entry is read again. Progress is told with notices; log lines go to the log.
//
// Registers itself in the service registry when created. Main thread only: handlers, task continuations
// and callbacks all run there.
//
// Sections: settings · reading · submission.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chain/AccountInfo.h"
#include "chain/ComputeBudget.h"
#include "chain/Lamports.h"
#include "chain/PublicKey.h"
#include "chain/RpcClient.h"
#include "chain/RpcRecords.h"
#include "core/Result.h"
#include "core/Task.h"
#include "engine/Component.h"
#include "highscore/HighscoreEntry.h"
#include "highscore/HighscoreProgram.h"
#include "highscore/HighscoreSubmission.h"
#include "nft/VantryNft.h"
#include "wallet/TransactionService.h"

namespace vantry {

struct NftArrivedMessage;
struct NftLoadingFinishedMessage;
struct NftLoadingStartedMessage;

class HighscoreService : public engine::Component {
 public:
  // ---- settings -----------------------------------------------------------------------------------------

  static constexpr chain::PublicKey HighscoreProgramPublicKey = HighscoreProgram::ProgramId;
  static constexpr const char* scoreSeed = HighscoreProgram::ScoreSeed;
  // Characters of a base58 key that make an entry's key.
  static constexpr std::size_t SeedLength = 8;
  // Factor on the fee per signature in the balance check before a submission.
  static constexpr std::uint64_t FeeSignatureFactor = 100;
  // What an empty wallet off the main network is topped up with before a submission, lamports (1 SOL).
  static constexpr std::uint64_t AirdropLamports = chain::LamportsPerSol;

  // The highscore program the scores are read from and written to. A setting ("highscore-program"); the
  // default is the dev node's program, which public clusters go without: with none, no score is read (no
  // request, no notice; the entry counts as read, with no score) and a submission ends with a notice and
  // sends nothing.
  std::optional<chain::PublicKey> ProgramPublicKey = HighscoreProgramPublicKey;
  // Receiver of the program's submission fee (account 3 of the write). A setting ("highscore-fee-receiver");
  // the default is the dev node's demo owner, a development account, which public clusters go without:
  // with none, a submission ends with a notice and sends nothing.
  std::optional<chain::PublicKey> HighscoreSubmitFeePubkey =
      chain::PublicKey::Literal("5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov");

  // How long arrivals are gathered into one read of their accounts, seconds of unscaled loop time.
  double HighscoreReadWindowSeconds = 0.25;
  // Accounts per getMultipleAccounts read (the node's limit).
  static constexpr std::size_t MaxAccountsPerRead = 100;

  void Awake() override;
  // Subscribes to NftArrivedMessage and NftLoadingFinishedMessage.
  void Start() override;

  // ---- reading --------------------------------------------------------------------------------------------

  // The key of an entry: the first 8 characters of a base58 key; none for a text shorter than that.
  static std::optional<std::string> GetSeedFromPubkey(std::string_view pubkey);

  // Starts the NFT's entry afresh (score 0, not loaded) and queues the read of its account.
  void OnNftArrivedMessage(const NftArrivedMessage& message);
  // Reads the queued accounts now.
  void OnAllNftsLoadedMessage(const NftLoadingFinishedMessage& message);
  void OnNftLoadingStartedMessage(const NftLoadingStartedMessage& message);

  // Reads the NFT's score account (confirmed, base64) through the current wallet's node and yields it, or
  // none when there is no account, the node failed, or no address can be derived. A present account with
  // readable data sets the entry's score, with the notice "High score of your NFT is: N" and one
  // NewHighscoreLoadedMessage; otherwise the notice "No high score found yet." (none when no address can be
  // derived, and only the first time in one NFT load). Every completed request marks the entry loaded. Fails when
  // nobody is logged in or the NFT has no entry (it never arrived).
  core::Task<core::Result<std::optional<chain::AccountInfo>>> GetHighscoreAccountData(
      std::shared_ptr<const VantryNft> nft);

  // The entry whose key is the first 8 characters of `seed` (usually a full mint), or null. The pointer
  // stays valid for the service's life: entries are never removed, and a new arrival resets one in place.
  HighscoreEntry* GetHighscoreForPubkey(std::string_view seed);
  // The key of the current player: from the selected NFT's mint, or from the wallet's key when no NFT is
  // selected; none when neither exists.
  std::optional<std::string> GetCurrentAccountSeed() const;
  // The current player's entry, or null (nothing loaded yet, nobody logged in).
  HighscoreEntry* TryGetCurrentHighscore();
  // The sum of all entries' scores, wrapping around at 2^32.
  std::uint32_t GetTotalScore() const;
  // Whether the highscore program's account (ProgramPublicKey) exists (finalized); its executable flag is
  // only logged. False without a program.
  core::Task<bool> CheckIfProgramIsDeployed(chain::RpcClient& activeRpcClient);

  // ---- submission -----------------------------------------------------------------------------------------

  // Writes `highScore` into the NFT's score account, creating it when it does not exist yet. Completes
  // once the transaction has been sent or the attempt has ended; does not wait for the confirmation.
  // Yields how it ended (HighscoreSubmission): Sent with the signature, or the reason it stopped; the
  // notices along the way are unchanged by the outcome.
  core::Task<HighscoreSubmission> SafeHighScore(std::shared_ptr<const VantryNft> nft, std::uint32_t highScore);
  // Builds, signs and sends the score write with `blockHash`; hands the signature to the polling, whose
  // callback reads the entry again and raises SolBalanceChangedMessage. A send the node refuses is the
  // notice "There was an error: …" and the outcome SendRefused. With the wallet's priority fees on, the
  // transaction carries `budget` (planned here when none is given) and the notice "Network fee: N
  // lamports, …" tells what the node will charge for it.
  core::Task<HighscoreSubmission> CreateAndSendUnsignedSafeHighscoreTransaction(
      chain::RecentBlockhash blockHash, bool createAccount, std::shared_ptr<const VantryNft> nft,
      std::uint32_t highScore, std::optional<chain::ComputeBudget> budget = std::nullopt);
  // Follows `signature` to confirmed (TransactionService), sending `resend`'s bytes again while the node
  // does not know it; `onSignatureFinalized` runs once it is reached.
  void CheckSignature(const std::string& signature, std::function<void()> onSignatureFinalized,
                      std::optional<TransactionService::Resend> resend = std::nullopt);

 private:
  // Without a highscore program there is nothing to read: the NFT's entry counts as read, with no score,
  // so that a submission can tell the player why it cannot be saved. No request, no notice.
  void CountAsReadWithoutProgram(const std::string& mint);
  // GetHighscoreAccountData started without waiting; a failure goes to the log as a warning.
  core::Task<void> ReadDetached(std::shared_ptr<const VantryNft> nft);
  // The unsigned one-instruction score write to `program`.
  static core::Result<chain::Transaction> ScoreTransaction(const chain::PublicKey& program,
                                                           const chain::PublicKey& player,
                                                           const chain::PublicKey& feeReceiver, const VantryNft& nft,
                                                           std::uint32_t highScore, bool createAccount,
                                                           const chain::Blockhash& blockhash);
  // The notice of what the node charges for `transaction` (getFeeForMessage, else its parts).
  static core::Task<void> TellNetworkFee(chain::RpcClient& rpc, const chain::Transaction& transaction,
                                         chain::ComputeBudget budget, chain::Lamports lamportsPerSignature);
  // Sends the queued reads, in batches of at most MaxAccountsPerRead.
  void FlushReads();
  // One getMultipleAccounts for `nfts`, each answer taken as GetHighscoreAccountData takes its own; a
  // failure goes to the log as a warning, per NFT.
  core::Task<void> ReadBatch(std::vector<std::shared_ptr<const VantryNft>> nfts);
  // What a read found for `mint` (`answered` false: the node failed, with `reason`): marks the entry
  // loaded, tells the player, raises NewHighscoreLoadedMessage. Fails when the NFT has no entry.
  core::Result<std::optional<chain::AccountInfo>> TakeAnswer(const std::string& mint, bool answered,
                                                             const std::string& reason,
                                                             const std::optional<chain::AccountInfo>& account);

  // NFT loads started, and the last of them that said "No high score found yet." (once is enough).
  std::uint64_t _loadsStarted = 0;
  std::uint64_t _noScoreSaidInLoad = 0;
  std::vector<std::shared_ptr<const VantryNft>> _queuedReads;
  bool _flushScheduled = false;
  // Batch reads in sending order: answers wait in _readyBatches until every earlier batch was taken.
  std::uint64_t _batchesSent = 0;
  std::uint64_t _batchesTaken = 0;
  std::map<std::uint64_t, std::function<void()>> _readyBatches;

  // One entry per key, made when an NFT arrives. std::map keeps every entry at one address for good,
  // which the pointers handed out rely on.
  std::map<std::string, HighscoreEntry> _allHighscores;
};

}  // namespace vantry
