/*
 * Keeps in-memory score entries keyed by mint prefix and moves scores between them and the chain.
 * An arriving NFT creates or resets its entry and joins a queue that goes out in batches; answers
 * are taken in sending order and end in TakeAnswer, which updates the entry and raises messages. A
 * submission checks its preconditions, estimates the cost, builds and sends the transaction, then
 * has the signature followed and the score read again. The message router must be registered
 * before Start runs. Timers and callbacks can outlive the service, so they hold a weak life token
 * and test it first.
 */
#include "highscore/HighscoreService.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "chain/Base64.h"
#include "chain/Cluster.h"
#include "chain/Transaction.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/WorkerPool.h"
#include "highscore/HighscoreAccount.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

using core::Log;

namespace {

// Without a router the text is dropped silently, so nothing may depend on a notice having been
// seen.
void Notice(const std::string& text) {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) router->RaiseMessage(ShowBlimpMessage(text));
}

void RaiseBalanceChanged() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
    router->RaiseMessage(SolBalanceChangedMessage{});
}

// The wallet every chain access goes through; null when nobody has logged in.
chain::WalletBase* CurrentWallet() {
  // A missing holder and a holder without a wallet both come out as null, so callers need one test
  // only.
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  return holder ? holder->BaseWallet : nullptr;
}

const char* Flag(bool value) { return value ? "True" : "False"; }

// The accounts of the signed transaction's score instruction (the last: a compute budget goes in front),
// with the flags the compiled message gives them.
void LogSignedAccounts(const chain::Transaction& transaction) {
  const chain::Message& message = transaction.Message();
  if (message.instructions.empty()) return;
  for (std::uint8_t index : message.instructions.back().accountIndices) {
    // An index past the key list is skipped, since reading it would run off the end of
    // accountKeys.
    if (index >= message.accountKeys.size()) continue;
    Log::Info("Nft mint: " + message.accountKeys[index].ToBase58() + " signer " + Flag(message.IsSigner(index)) +
              " writabel" + Flag(message.IsWritable(index)));
  }
}

}  // namespace

void HighscoreService::Awake() { ServiceFactory::Instance().RegisterSingleton<HighscoreService>(this); }

void HighscoreService::Start() {
  // Resolved once, here: if the router is registered later, neither loads nor arrivals reach this
  // service.
  auto router = ServiceFactory::Instance().Resolve<MessageRouter>();
  if (!router) {
    Log::Warning("HighscoreService: no message router; NFT arrivals are not followed");
    return;
  }
  router->AddHandler(Handler<NftLoadingStartedMessage>::Bind(this, &HighscoreService::OnNftLoadingStartedMessage));
  router->AddHandler(Handler<NftLoadingFinishedMessage>::Bind(this, &HighscoreService::OnAllNftsLoadedMessage));
  router->AddHandler(Handler<NftArrivedMessage>::Bind(this, &HighscoreService::OnNftArrivedMessage));
}

// ---- reading ----------------------------------------------------------------------------------------------

std::optional<std::string> HighscoreService::GetSeedFromPubkey(std::string_view pubkey) {
  // The length test comes first so that a short key yields none and never becomes a shorter map
  // key. A text of exactly SeedLength characters is its own seed, so callers may pass a full key
  // or a seed.
  if (pubkey.size() < SeedLength) return std::nullopt;
  return std::string(pubkey.substr(0, SeedLength));
}

// Prepares the entry before queueing the read, because TakeAnswer refuses a mint that has no
// entry. An NFT that arrives twice has its entry reset and is read again.
void HighscoreService::OnNftArrivedMessage(const NftArrivedMessage& message) {
  if (!message.NewNFt) return;
  auto key = GetSeedFromPubkey(message.NewNFt->MetaplexData.mint);
  if (!key) {
    Log::Warning("An NFT whose mint is shorter than a key arrived; it gets no highscore entry");
    return;
  }
  // Reset in place rather than replaced: whoever holds the entry sees the fresh state and later reads.
  HighscoreEntry& entry = _allHighscores[*key];
  entry = HighscoreEntry{};
  // The reset emptied Seed as well, and GetHighscoreForPubkey compares this field, so it has to be
  // written back.
  entry.Seed = *key;
  _queuedReads.push_back(message.NewNFt);
  // A full queue leaves at once. Otherwise the first arrival starts a single timer and later ones
  // join its window, so a burst of arrivals shares a request.
  if (_queuedReads.size() >= MaxAccountsPerRead) {
    FlushReads();
  } else if (!_flushScheduled) {
    _flushScheduled = true;
    const std::weak_ptr<void> life = LifeToken();
    core::MainLoop::Main().After(HighscoreReadWindowSeconds, [this, life] {
      // The life token is tested first because _flushScheduled belongs to the service. A cleared
      // flag means the queue has already gone out by another path.
      if (!life.expired() && _flushScheduled) FlushReads();
    });
  }
}

// The count serves as the load's identity in TakeAnswer, which uses it to say the "no high score"
// notice once per load.
void HighscoreService::OnNftLoadingStartedMessage(const NftLoadingStartedMessage& /*message*/) { ++_loadsStarted; }

// Sends what is left at the end of a load without waiting for the timer.
void HighscoreService::OnAllNftsLoadedMessage(const NftLoadingFinishedMessage& /*message*/) { FlushReads(); }

void HighscoreService::FlushReads() {
  // Cleared before sending: a timer still pending then finds nothing to do, and the next arrival
  // can start a new one.
  _flushScheduled = false;
  while (!_queuedReads.empty()) {
    // Each batch holds at most MaxAccountsPerRead NFTs. With a limit of 100, a queue of 130 would
    // go out as 100 and 30.
    const auto n = static_cast<std::ptrdiff_t>(std::min(_queuedReads.size(), MaxAccountsPerRead));
    std::vector<std::shared_ptr<const VantryNft>> batch(_queuedReads.begin(), _queuedReads.begin() + n);
    // Removed from the queue before the read starts, so an NFT cannot be sent twice if the start
    // leads back into this method.
    _queuedReads.erase(_queuedReads.begin(), _queuedReads.begin() + n);
    core::StartDetached(ReadBatch(std::move(batch)));
  }
}

// Reads the scores of one batch with a single request. It takes a turn number before its first
// wait, derives the addresses, asks the node, and packs the handling of the outcome into a
// function that runs when the turn comes up. The vector is taken by value so that the coroutine
// owns its NFTs across the waits.
core::Task<void> HighscoreService::ReadBatch(std::vector<std::shared_ptr<const VantryNft>> nfts) {
  // Batches go out together but are taken in the order they were sent, so outcomes keep arrival order.
  const std::uint64_t turn = _batchesSent++;
  // NFTs without a score address are passed over quietly, as a read of their own would be. The addresses (a
  // program-address search each, about 15 µs) are derived on the worker pool, in a share per worker.
  std::vector<std::string> mints;
  std::vector<chain::PublicKey> addresses;
  // The test for an empty batch also protects the clamp below, whose upper bound must not be less
  // than its lower bound of 1.
  if (ProgramPublicKey && !nfts.empty()) {
    using Scored = std::vector<std::pair<std::string, chain::PublicKey>>;
    core::WorkerPool& workers = core::WorkerPool::Default();
    const std::size_t shares = std::clamp<std::size_t>(workers.Size(), 1, nfts.size());
    std::vector<core::Task<Scored>> deriving;
    for (std::size_t share = 0; share < shares; ++share) {
      std::vector<std::string> part;
      // Integer bounds cover every NFT exactly once, even when the division leaves a remainder.
      // Ten NFTs in four shares give the ranges 0-2, 2-5, 5-7 and 7-10, each without its end.
      for (std::size_t i = share * nfts.size() / shares; i < (share + 1) * nfts.size() / shares; ++i)
        part.push_back(nfts[i]->MetaplexData.mint);
      // The closure owns copies of its mints and of the program key, so the worker thread touches
      // neither the service nor the NFTs.
      std::function<Scored()> derive = [part = std::move(part), program = *ProgramPublicKey] {
        Scored scored;
        for (const std::string& mint : part) {
          const auto mintKey = chain::PublicKey::FromBase58(mint);
          // A mint that is no key becomes a failed result, so it is dropped by the same test as a
          // mint without an address.
          const auto address = mintKey ? HighscoreProgram::ScoreAddress(*mintKey, program)
                                       : core::Result<chain::ProgramAddress>(core::Fail("not a key"));
          if (address) scored.emplace_back(mint, address->address);
        }
        return scored;
      };
      deriving.push_back(workers.Run(std::move(derive)));
    }
    const std::weak_ptr<void> life = LifeToken();
    for (auto& task : deriving) {
      // Awaited in share order, whichever worker finishes first. This keeps arrival order, and
      // mints[i] keeps belonging to addresses[i], which the answers below rely on.
      Scored scored = co_await task;
      for (auto& [mint, address] : scored) {
        mints.push_back(std::move(mint));
        addresses.push_back(address);
      }
    }
    // From here on members are used again, and the service may have gone while the workers ran.
    if (life.expired()) co_return;
  }
  // Looked up after the derivation, so a login or logout during that wait is taken into account.
  chain::WalletBase* wallet = CurrentWallet();
  // Stays empty when no NFT of the batch has an address. The turn is still handed in below,
  // because a missing turn would hold up every later batch.
  std::function<void()> take;
  if (!ProgramPublicKey) {
    // With no program there is nothing to ask the node, so the entries are only marked as loaded.
    take = [this, nfts] {
      for (const auto& nft : nfts) CountAsReadWithoutProgram(nft->MetaplexData.mint);
    };
  } else if (!wallet) {
    // One warning per NFT, and the entries stay unloaded. Only the count is captured because
    // nothing else is needed.
    take = [n = nfts.size()] {
      for (std::size_t i = 0; i < n; ++i) Log::Warning("The highscore could not be read: nobody is logged in");
    };
  } else if (!addresses.empty()) {
    const std::weak_ptr<void> life = LifeToken();
    auto response = co_await wallet->ActiveRpcClient().GetMultipleAccounts(addresses, chain::Commitment::Confirmed);
    if (life.expired()) co_return;
    std::string reason = response ? std::string() : response.reason;
    // Answers are matched to mints by position, so a list of another length cannot be used and the
    // whole batch is treated as unanswered.
    if (response && response.result->value.size() != addresses.size()) reason = "the node answered too few accounts";
    // Sized to the mints beforehand, so accounts[i] exists in the loop below even when the request
    // failed.
    std::vector<std::optional<chain::AccountInfo>> accounts(mints.size());
    if (reason.empty()) accounts = std::move(response.result->value);
    take = [this, mints = std::move(mints), reason, accounts = std::move(accounts)] {
      for (std::size_t i = 0; i < mints.size(); ++i) {
        auto taken = TakeAnswer(mints[i], reason.empty(), reason, accounts[i]);
        if (!taken) Log::Warning("The highscore could not be read: " + taken.Error());
      }
    };
  }
  // Outcomes wait here until their turn. If batch 5 is due and batch 6 answers first, 6 is stored
  // and the loop ends at once; when 5 arrives, the loop runs 5 and then 6.
  _readyBatches[turn] = std::move(take);
  for (auto it = _readyBatches.find(_batchesTaken); it != _readyBatches.end(); it = _readyBatches.find(_batchesTaken)) {
    // The function is moved out, its slot erased and the counter advanced before it runs, so the
    // bookkeeping is already consistent when it raises messages.
    auto run = std::move(it->second);
    _readyBatches.erase(it);
    ++_batchesTaken;
    if (run) run();
  }
}

// Reads one NFT again for its side effects: TakeAnswer updates the entry, and the returned account
// is not needed. A failure is logged here because nobody awaits the result.
core::Task<void> HighscoreService::ReadDetached(std::shared_ptr<const VantryNft> nft) {
  auto read = co_await GetHighscoreAccountData(nft);
  if (!read) Log::Warning("The highscore could not be read: " + read.Error());
}

// Reads a single score outside the batches. It fails when there is no NFT, no login or no entry
// for the mint, or when the service went away during the request. A mint that is not a key, or
// that has no score address, gives an empty value without a request.
core::Task<core::Result<std::optional<chain::AccountInfo>>> HighscoreService::GetHighscoreAccountData(
    std::shared_ptr<const VantryNft> nft) {
  const std::optional<chain::AccountInfo> none;
  if (!nft) co_return core::Fail("no NFT was given");
  chain::WalletBase* wallet = CurrentWallet();
  if (!wallet) co_return core::Fail("nobody is logged in");
  const std::string mint = nft->MetaplexData.mint;
  if (!ProgramPublicKey) {
    CountAsReadWithoutProgram(mint);
    co_return none;
  }
  const auto mintKey = chain::PublicKey::FromBase58(mint);
  if (!mintKey) co_return none;
  const auto address = HighscoreProgram::ScoreAddress(*mintKey, *ProgramPublicKey);
  if (!address) co_return none;

  const std::weak_ptr<void> life = LifeToken();
  auto response = co_await wallet->ActiveRpcClient().GetAccountInfo(address->address, chain::Commitment::Confirmed);
  // Must come before TakeAnswer, which works on the entries of this service.
  if (life.expired()) co_return core::Fail("the highscore service is gone");
  co_return TakeAnswer(mint, static_cast<bool>(response), response.reason, response ? response.result->value : none);
}

void HighscoreService::CountAsReadWithoutProgram(const std::string& mint) {
  // Uses find and not the index operator, so a mint without an entry does not gain one. A mint too
  // short for a seed takes the same path as an unknown one.
  const auto key = GetSeedFromPubkey(mint);
  if (auto found = key ? _allHighscores.find(*key) : _allHighscores.end(); found != _allHighscores.end())
    found->second.AccountLoaded = true;
}

// The common end of batched and single reads: it turns the node's answer for one mint into entry
// state, notices and messages. It fails only when the mint has no entry; otherwise it gives back
// the account, or an empty value.
core::Result<std::optional<chain::AccountInfo>> HighscoreService::TakeAnswer(
    const std::string& mint, bool answered, const std::string& reason,
    const std::optional<chain::AccountInfo>& account) {
  const std::optional<chain::AccountInfo> none;
  const auto key = GetSeedFromPubkey(mint);
  auto found = key ? _allHighscores.find(*key) : _allHighscores.end();
  if (found == _allHighscores.end()) return core::Fail("no highscore entry for the NFT " + mint);
  HighscoreEntry& entry = found->second;
  entry.AccountLoaded = true;

  if (!answered || !account) {
    if (!answered) Log::Info("The highscore account of " + mint + " could not be read: " + reason);
    // Said once per load, not once per NFT of the wallet; a read outside any load says it each time.
    if (_loadsStarted == 0 || _noScoreSaidInLoad != _loadsStarted) Notice("No high score found yet.");
    // Example: the first missing score of load 3 sets this to 3, and further ones in that load
    // stay silent. When load 4 starts, the numbers differ and the notice may appear again.
    _noScoreSaidInLoad = _loadsStarted;
    return none;
  }
  // The data arrives as [content, encoding name]; only texts that decode to at least 4 bytes count, so
  // the encoding name is passed over.
  for (const std::string& text : account->data) {
    const auto bytes = chain::Base64::Decode(text);
    if (!bytes) continue;
    const auto stored = HighscoreAccount::Read(*bytes);
    if (!stored) continue;
    Notice("High score of your NFT is: " + std::to_string(stored->Highscore));
    // Stored before the message is raised, so its handlers already find the new score in the
    // entry.
    entry.Highscore = stored->Highscore;
    if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
      router->RaiseMessage(NewHighscoreLoadedMessage(entry));
  }
  return account;
}

// Accepts a whole key or just its seed, since both are cut to the same prefix. The pointer refers
// to the service's own entry, so the caller must not delete it; null means the text was too short
// or no entry matches.
HighscoreEntry* HighscoreService::GetHighscoreForPubkey(std::string_view seed) {
  const auto key = GetSeedFromPubkey(seed);
  if (!key) return nullptr;
  for (auto& [stored, entry] : _allHighscores)
    if (entry.Seed == *key) return &entry;
  return nullptr;
}

// The selected NFT takes precedence and the wallet's own key is used only when none is selected. A
// selected NFT whose mint is too short gives none and does not fall back to the wallet.
std::optional<std::string> HighscoreService::GetCurrentAccountSeed() const {
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  if (nfts && nfts->SelectedNft) return GetSeedFromPubkey(nfts->SelectedNft->MetaplexData.mint);
  chain::WalletBase* wallet = CurrentWallet();
  if (!wallet || !wallet->Account()) return std::nullopt;
  return GetSeedFromPubkey(wallet->Account()->PublicKey.ToBase58());
}

// Looks up without creating. Arrivals make entries from mints, so with no NFT selected the
// wallet's key normally finds nothing and the result is null.
HighscoreEntry* HighscoreService::TryGetCurrentHighscore() {
  const auto key = GetCurrentAccountSeed();
  if (!key) return nullptr;
  auto found = _allHighscores.find(*key);
  return found == _allHighscores.end() ? nullptr : &found->second;
}

// Entries that have not been read add their initial 0. As an example of the wrap, 4294967295 and 2
// add up to 1.
std::uint32_t HighscoreService::GetTotalScore() const {
  std::uint32_t total = 0;  // unsigned: wraps at 2^32 by definition
  for (const auto& [key, entry] : _allHighscores) total += entry.Highscore;
  return total;
}

// The existence of the account at the program's address decides; the executable flag is only
// logged. A request that fails gives false, just like a missing account.
core::Task<bool> HighscoreService::CheckIfProgramIsDeployed(chain::RpcClient& activeRpcClient) {
  if (!ProgramPublicKey) co_return false;
  auto response = co_await activeRpcClient.GetAccountInfo(*ProgramPublicKey, chain::Commitment::Finalized);
  if (response && response.result->value) {
    Log::Info(std::string("Program is available and executable: ") + Flag(response.result->value->executable));
    co_return true;
  }
  Log::Info("Program probably not deployed: ");
  co_return false;
}

// ---- submission -------------------------------------------------------------------------------------------

core::Task<HighscoreSubmission> HighscoreService::SafeHighScore(std::shared_ptr<const VantryNft> nft,
                                                                std::uint32_t highScore) {
  using Outcome = HighscoreSubmission::Outcome;
  // The checks that need no network come first, so an attempt that cannot succeed ends before any
  // request. Each ending carries an outcome for the caller and a reason in words.
  if (!nft) co_return HighscoreSubmission::Ended(Outcome::NoNft, "no NFT was given");
  if (nft->Compressed) {
    Notice(VantryNft::CompressedNotScorable);
    co_return HighscoreSubmission::Ended(Outcome::NotScorable, "a compressed NFT has no score here");
  }
  chain::WalletBase* wallet = CurrentWallet();
  if (!wallet || !wallet->Account()) co_return HighscoreSubmission::Ended(Outcome::NoWallet, "nobody is logged in");
  if (!ProgramPublicKey) {
    Notice("Highscores cannot be saved on this cluster: no highscore-program is set.");
    co_return HighscoreSubmission::Ended(Outcome::NotConfigured, "no highscore-program for this cluster");
  }
  if (!HighscoreSubmitFeePubkey) {
    Notice("Highscores cannot be saved on this cluster: no highscore-fee-receiver is set.");
    co_return HighscoreSubmission::Ended(Outcome::NotConfigured, "no highscore-fee-receiver for this cluster");
  }
  // Taken before the first wait and used only for the log line below.
  const std::string player = wallet->Account()->PublicKey.ToBase58();
  const std::weak_ptr<void> life = LifeToken();

  auto balance = co_await wallet->GetBalance();
  if (!balance) co_return HighscoreSubmission::Ended(Outcome::BalanceUnknown, balance.Error());
  chain::Lamports available = balance.Value();
  // GetHighscoreAccountData is a method of this service, so the token is tested before the call.
  if (life.expired()) co_return HighscoreSubmission::Ended(Outcome::Abandoned, "the highscore service is gone");
  // Needs the NFT's entry: a mint with a score address but no entry ends the attempt here as
  // ScoreReadFailed.
  auto levelAccount = co_await GetHighscoreAccountData(nft);
  if (!levelAccount) co_return HighscoreSubmission::Ended(Outcome::ScoreReadFailed, levelAccount.Error());
  // This flag adds the rent to the estimate and becomes the last data byte of the instruction.
  const bool createAccount = !levelAccount.Value().has_value();

  // At confirmed: a finalized blockhash has already spent some 13 s of its life.
  auto blockHash = co_await wallet->ActiveRpcClient().GetRecentBlockhash(chain::Commitment::Confirmed);
  if (!blockHash) {
    Notice("Block hash null. Connected to internet?");
    co_return HighscoreSubmission::Ended(Outcome::NoBlockhash, blockHash.reason);
  }
  // The least the wallet must hold, built up in steps. At 5000 lamports per signature, a factor of
  // 2 would give 10000; a rent of 918720 would raise that to 928720, and a priority fee comes on
  // top.
  std::uint64_t fees = blockHash.result->value.lamportsPerSignature.value * FeeSignatureFactor;  // lamports
  if (createAccount) {
    const auto size = static_cast<std::uint64_t>(HighscoreAccount::GetAccountSize());
    auto rent =
        co_await wallet->ActiveRpcClient().GetMinimumBalanceForRentExemption(size, chain::Commitment::Finalized);
    // A failed rent query does not end the attempt; the estimate then simply lacks the rent.
    if (rent) fees += rent.result->value;
  }
  // A priority fee is part of what the wallet must cover; the budget planned here is the one sent.
  std::optional<chain::ComputeBudget> budget;
  if (wallet->PriorityFees().mode != chain::PriorityFeeSettings::Mode::Off) {
    // The draft exists only to plan the budget. If it cannot be built, the budget stays empty and
    // the sending step, which builds the transaction anew from the same inputs, reports the
    // failure.
    auto draft = ScoreTransaction(*ProgramPublicKey, wallet->Account()->PublicKey, *HighscoreSubmitFeePubkey, *nft,
                                  highScore, createAccount, blockHash.result->value.blockhash);
    if (draft) {
      auto planning =
          chain::ComputeBudget::Plan(wallet->ActiveRpcClient(), wallet->PriorityFees(), std::move(draft).Value());
      budget = co_await planning;
      if (budget) fees += budget->PriorityFee().value;
    }
  }
  Log::Info("Pubkey: " + player + " - SolAmount = " + std::to_string(available.value) +
            " needed for account: " + std::to_string(fees));

  // A balance equal to the estimate counts as too small: the wallet must hold at least one lamport
  // more.
  if (available.value <= fees) {
    if (wallet->GetCluster() == chain::Cluster::Main) {
      // Told, then sent anyway: the node's preflight is the judge, and a refused send costs nothing.
      Notice("You dont have enough sol to pay for account creation. Need at least: " + std::to_string(fees) + " ");
    } else {
      // Off the main cluster, test money is requested, and only a failed request or a balance that
      // is still too small ends the attempt.
      auto airdrop = co_await wallet->RequestAirdrop(chain::Lamports(AirdropLamports));
      if (!airdrop) {
        Log::Info("The airdrop before the highscore submission failed: " + airdrop.Error());
        Notice("Air drop request failed. Are connected to the internet?");
        co_return HighscoreSubmission::Ended(Outcome::AirdropFailed, airdrop.Error());
      }
      const std::string airdropSignature = airdrop.Value().ToBase58();
      // The callback is a free function without captures, so it may run after this service is
      // gone.
      if (auto transactions = ServiceFactory::Instance().Resolve<TransactionService>())
        transactions->CheckSignatureStatus(airdropSignature, RaiseBalanceChanged,
                                           TransactionService::TransactionResult::confirmed,
                                           TransactionService::FollowOnly());
      // Read at once, not after the airdrop's confirmation: a node that credits late ends the attempt here.
      auto topped = co_await wallet->GetBalance();
      if (!topped) co_return HighscoreSubmission::Ended(Outcome::BalanceUnknown, topped.Error());
      available = topped.Value();
      // Raised before the comparison, so displays are refreshed even when the new balance is still
      // too small.
      RaiseBalanceChanged();
      if (available.value <= fees) {
        Log::Info("Request airdrop: " + airdropSignature + " Are you connected to the internet or on mainnet?");
        co_return HighscoreSubmission::Ended(
            Outcome::NotEnoughSol,
            "the balance of " + std::to_string(available.value) + " lamports does not cover " + std::to_string(fees));
      }
    }
  }
  // The next call runs on this object, so the token is tested once more after the waits above.
  if (life.expired()) co_return HighscoreSubmission::Ended(Outcome::Abandoned, "the highscore service is gone");
  co_return co_await CreateAndSendUnsignedSafeHighscoreTransaction(blockHash.result->value, createAccount, nft,
                                                                   highScore, budget);
}

core::Task<HighscoreSubmission> HighscoreService::CreateAndSendUnsignedSafeHighscoreTransaction(
    chain::RecentBlockhash blockHash, bool createAccount, std::shared_ptr<const VantryNft> nft, std::uint32_t highScore,
    std::optional<chain::ComputeBudget> budget) {
  using Outcome = HighscoreSubmission::Outcome;
  // The preconditions are tested again because the wallet and the settings may have changed during
  // the caller's waits.
  if (!nft) co_return HighscoreSubmission::Ended(Outcome::NoNft, "no NFT was given");
  chain::WalletBase* wallet = CurrentWallet();
  if (!wallet || !wallet->Account()) co_return HighscoreSubmission::Ended(Outcome::NoWallet, "nobody is logged in");
  const chain::PublicKey localPublicKey = wallet->Account()->PublicKey;
  if (!HighscoreSubmitFeePubkey || !ProgramPublicKey)
    co_return HighscoreSubmission::Ended(Outcome::NotConfigured,
                                         "no highscore-program or fee receiver for this cluster");
  // Copied so that the rest of the method uses one receiver and one program, whatever happens to
  // the members during later waits.
  const chain::PublicKey feeReceiver = *HighscoreSubmitFeePubkey;
  const chain::PublicKey program = *ProgramPublicKey;
  const std::weak_ptr<void> life = LifeToken();

  // Asked before anything is built or signed, so nobody is prompted to sign for a program that is
  // not there.
  const bool deployed = co_await CheckIfProgramIsDeployed(wallet->ActiveRpcClient());
  if (!deployed) co_return HighscoreSubmission::Ended(Outcome::ProgramMissing, "the highscore program is not deployed");
  const auto mint = chain::PublicKey::FromBase58(nft->MetaplexData.mint);
  if (!mint) co_return HighscoreSubmission::Ended(Outcome::NoScoreAddress, "the NFT's mint is not a key");
  const auto address = HighscoreProgram::ScoreAddress(*mint, program);
  if (!address) co_return HighscoreSubmission::Ended(Outcome::NoScoreAddress, address.Error());

  // This instruction is built only to log its accounts; the one that is sent comes from
  // ScoreTransaction. The loop runs over a member of a temporary, which the language keeps alive
  // until the loop ends.
  for (const chain::AccountMeta& meta :
       HighscoreProgram::WriteScore(address->address, localPublicKey, feeReceiver, *mint, highScore, address->bump,
                                    createAccount, program)
           .accounts)
    Log::Info("account: " + meta.key.ToBase58() + " signer " + Flag(meta.isSigner) + " writabel" +
              Flag(meta.isWritable));
  auto transaction =
      ScoreTransaction(program, localPublicKey, feeReceiver, *nft, highScore, createAccount, blockHash.blockhash);
  if (!transaction)
    co_return HighscoreSubmission::Ended(Outcome::BuildFailed,
                                         "the highscore transaction could not be built: " + transaction.Error());

  // The budget changes the message, and a signature covers the whole message, so this has to
  // happen before signing.
  auto budgeting = wallet->WithComputeBudget(std::move(transaction).Value(), budget);
  auto budgeted = co_await budgeting;
  // The fee is announced before the wallet is asked to sign or send, and only when a budget is in
  // place.
  if (budgeted.budget) {
    auto telling = TellNetworkFee(wallet->ActiveRpcClient(), budgeted.transaction, *budgeted.budget,
                                  blockHash.lamportsPerSignature);
    co_await telling;
  }

  const std::string sending = "Sending transaction using: " + wallet->KindName();
  Log::Info(sending);
  Notice(sending);
  // Runs from the polling routine of the transaction service, which may outlive this component.
  HighscoreService* self = this;
  // The token is tested before self is used, since the pointer alone cannot tell whether the
  // service still exists. The shared NFT pointer keeps the NFT alive until then, and the balance
  // message is raised in either case.
  auto onFinalized = [life, self, nft] {
    if (!life.expired()) core::StartDetached(self->ReadDetached(nft));
    RaiseBalanceChanged();
  };
  chain::SendOptions options;
  // Preflight lets the node simulate the transaction and refuse it before it costs a fee. It has
  // to look at the level the blockhash was fetched at, because a stricter level might not know
  // that blockhash yet.
  options.skipPreflight = false;
  options.preflightCommitment = chain::Commitment::Confirmed;  // the blockhash's level
  if (wallet->SendsItself()) {
    // The wallet sends it itself; what is followed is the signature it reported, checked over our message.
    auto sentByWallet = co_await wallet->SendInWallet(std::move(budgeted.transaction), options);
    if (!sentByWallet) co_return HighscoreSubmission::Ended(Outcome::SigningFailed, sentByWallet.Error());
    Notice("Sent by the wallet: " + sentByWallet.Value().ToBase58() + " checking signature now.");
    // No resend data is passed because this path has no signed bytes of its own to send again.
    if (!life.expired()) CheckSignature(sentByWallet.Value().ToBase58(), onFinalized, std::nullopt);
    co_return HighscoreSubmission::SentAs(sentByWallet.Value());
  }
  auto signedTransaction = co_await wallet->SignTransaction(std::move(budgeted.transaction));
  if (!signedTransaction) co_return HighscoreSubmission::Ended(Outcome::SigningFailed, signedTransaction.Error());
  LogSignedAccounts(signedTransaction.Value());

  // Serialized once: the same bytes are sent now and kept for resending, so a repeat carries the
  // same signature and the network cannot execute it twice.
  auto wire = signedTransaction.Value().Serialize();
  if (!wire) co_return HighscoreSubmission::Ended(Outcome::BuildFailed, "the signed transaction: " + wire.Error());
  auto sent = co_await wallet->ActiveRpcClient().SendTransaction(wire.Value(), options);
  // No answer at all (the connection dropped): the node may have it. It is followed under its own
  // signature and sent again, which lands it once either way.
  const std::string unansweredReason = sent.reason;
  // When this returns true, sent holds the transaction's own signature as its result, so the code
  // below treats it like an accepted send. The reason was copied beforehand so that it can still
  // be logged.
  if (TransactionService::TakeUnansweredAsSent(sent, signedTransaction.Value()))
    Log::Warning("The node did not answer the send (" + unansweredReason + "); following " + sent.result->ToBase58() +
                 " and sending it again");
  const std::string signature = sent ? sent.result->ToBase58() : std::string();
  const std::string text = "Signed via BaseWallet: " + signature + " checking signature now. ";
  Log::Info(text + sent.rawResponse);
  // Tested after the logging above, so the node's raw response is in the log for refused sends
  // too.
  if (!sent) {
    const std::string error = "There was an error: " + sent.reason + " " + sent.rawResponse + " ";
    Notice(error);
    Log::Warning(error);
    co_return HighscoreSubmission::Ended(Outcome::SendRefused, sent.reason);
  }
  Log::Info(sent.rawResponse);
  Notice(text);
  // The transaction is already out, so the caller is told of success even if the service has gone;
  // only the following is skipped then.
  const HighscoreSubmission done = HighscoreSubmission::SentAs(*sent.result);
  if (life.expired()) co_return done;
  // Resending is bounded by the last valid block height, because after it the blockhash has
  // expired and the network no longer accepts the transaction.
  CheckSignature(signature, onFinalized,
                 TransactionService::Resend{std::move(wire).Value(), blockHash.lastValidBlockHeight});
  co_return done;
}

// Serves both the draft for budget planning and the transaction that is sent, so the two match
// when given the same inputs. It derives address and bump from the mint itself, and the player is
// the fee payer. The result is unsigned and carries no compute budget.
core::Result<chain::Transaction> HighscoreService::ScoreTransaction(
    const chain::PublicKey& program, const chain::PublicKey& player, const chain::PublicKey& feeReceiver,
    const VantryNft& nft, std::uint32_t highScore, bool createAccount, const chain::Blockhash& blockhash) {
  const auto mint = chain::PublicKey::FromBase58(nft.MetaplexData.mint);
  if (!mint) return core::Fail("the NFT's mint is not a key");
  const auto address = HighscoreProgram::ScoreAddress(*mint, program);
  if (!address) return core::Fail(address.Error());
  const std::vector<chain::TransactionInstruction> instructions{HighscoreProgram::WriteScore(
      address->address, player, feeReceiver, *mint, highScore, address->bump, createAccount, program)};
  return chain::Transaction::Create(player, instructions, blockhash);
}

// Only informs the user and changes nothing in the transaction. The client and the transaction are
// references, so the caller has to keep both alive until this has been awaited.
core::Task<void> HighscoreService::TellNetworkFee(chain::RpcClient& rpc, const chain::Transaction& transaction,
                                                  chain::ComputeBudget budget, chain::Lamports lamportsPerSignature) {
  // The node's own price of the exact message; from the parts when it cannot say.
  std::uint64_t fee =
      lamportsPerSignature.value * transaction.Message().header.numRequiredSignatures + budget.PriorityFee().value;
  // The fallback adds up the parts: 5000 lamports for one signature and a priority fee of 200 give
  // 5200.
  auto pricing = rpc.GetFeeForMessage(transaction.MessageBytes(), chain::Commitment::Confirmed);
  auto priced = co_await pricing;
  // Two things can be missing, the answer and the price inside it; in both cases the computed sum
  // stands.
  if (priced && priced.result->value) fee = priced.result->value->value;
  Notice("Network fee: " + std::to_string(fee) + " lamports, with a priority fee of " +
         std::to_string(budget.PriorityFee().value) + " (" + std::to_string(budget.unitLimit) + " compute units at " +
         std::to_string(budget.microLamportsPerUnit) + " micro-lamports)");
}

// Hands the signature over and returns at once; the callback runs later from the transaction
// service. Without that service the callback never runs, so neither the score nor the balance is
// refreshed. An empty resend means the signature is only watched.
void HighscoreService::CheckSignature(const std::string& signature, std::function<void()> onSignatureFinalized,
                                      std::optional<TransactionService::Resend> resend) {
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  if (!transactions) {
    Log::Warning("No transaction service: the signature " + signature + " is not followed");
    return;
  }
  transactions->CheckSignatureStatus(signature, std::move(onSignatureFinalized),
                                     TransactionService::TransactionResult::confirmed, std::move(resend));
}

}  // namespace vantry
