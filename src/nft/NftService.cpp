/*
 * Loads a wallet's holdings into a shared list of NFT records and answers questions about that
 * list and the player's selection. A load lists the holdings, through the asset listing or else
 * the token accounts, drops empty balances and hands the rest to the lookup pipeline, whose
 * results are appended and announced one by one. Both listing ways produce the same holding
 * record, so the later steps need not know which one ran. The selection lives in a preference as
 * well as in memory, which lets a finished load select the same NFT again.
 */
#include "nft/NftService.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <set>

#include "chain/KnownAddresses.h"
#include "chain/ProgramIds.h"
#include "chain/RpcClient.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftCacheIndex.h"
#include "nft/NftCachePrefetch.h"
#include "nft/NftLoadPipeline.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

using core::Log;

void NftService::Awake() { ServiceFactory::Instance().RegisterSingleton<NftService>(this); }

// Needs a registered MessageRouter, since the resolved pointer is used without a check.
void NftService::Notice(const std::string& text) {
  ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(ShowBlimpMessage(text));
}

core::Task<void> NftService::RequestNftsFromPublicKey(std::string publicKey, bool tryUseLocalContent) {
  // A second request during a load is dropped with a notice, not queued. Nothing suspends between
  // this test and setting the flag, so two requests on the main thread cannot both pass.
  if (IsLoadingTokenAccounts) {
    Notice("Loading in progress.");
    co_return;
  }
  // The flag is cleared however the load ends, also by an error out of a lookup.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{IsLoadingTokenAccounts};
  IsLoadingTokenAccounts = true;
  co_await Load(std::move(publicKey), tryUseLocalContent);
}

// Messages go out in a fixed order: started, the dummy's arrival, the listed count, one arrival
// per holding, finished. The early exits below skip the finished message, so a listener cannot
// count on it to end a busy state; IsLoadingTokenAccounts is what is reset on those paths.
core::Task<void> NftService::Load(std::string publicKey, bool tryUseLocalContent) {
  const auto started = std::chrono::steady_clock::now();
  auto router = ServiceFactory::Instance().Resolve<MessageRouter>();
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  chain::WalletBase* wallet = holder ? holder->BaseWallet : nullptr;
  router->RaiseMessage(NftLoadingStartedMessage{});
  if (!wallet) {
    Notice("Could not load Token Accounts, are you connected to the internet?");
    co_return;
  }
  // While the node lists the wallet, the metadata accounts of what it held at its last load that the cache
  // lacks are asked for, and the cache files of the rest are read and decoded: from the next turn of the loop
  // on, once the listing's request is on the wire. The call goes first, so that the documents it leads to
  // can arrive while the files are read.
  // A listing answered before that turn leaves the lookups to read and ask for themselves (the read-ahead
  // would ask a second time for what they asked).
  auto readAhead = std::make_shared<NftCachePrefetch>(core::WorkerPool::Default());
  // Held by shared pointer because the posted closure can run after this coroutine has moved on or
  // ended.
  auto stillListing = std::make_shared<bool>(true);
  auto listing = ListHoldings(wallet->ActiveRpcClient(), publicKey);
  if (tryUseLocalContent)
    core::MainLoop::Main().GetDispatcher().Post([readAhead, stillListing, publicKey, &rpc = wallet->ActiveRpcClient()] {
      if (!*stillListing) return;
      const auto mints = NftCacheIndex::Mints(engine::Application::DataFiles(), publicKey);
      const auto ignored = VantryNft::GetIgnoreTokenList().TokenList;
      readAhead->AskMetadata(rpc, mints, std::set<std::string>(ignored.begin(), ignored.end()));
      readAhead->Start(mints);
    });
  auto holdings = co_await listing;
  *stillListing = false;
  if (!holdings) {
    Notice("Could not load Token Accounts, are you connected to the internet?");
    co_return;
  }
  // Reached only with a usable listing, so a failed one leaves the records of the previous load in
  // place.
  MetaPlexNFts.clear();
  // A load without cache starts the ignore list over once, not at every lookup.
  if (!tryUseLocalContent) engine::Application::Preferences().DeleteKey("IgnoredTokenList");
  // Goes in before any lookup result, which keeps the dummy at index 0.
  auto dummy = CreateDummyLocalNft(*wallet);
  MetaPlexNFts.push_back(dummy);
  router->RaiseMessage(NftArrivedMessage(dummy));
  router->RaiseMessage(TokenAccountsListedMessage{holdings->size()});
  Notice(std::to_string(holdings->size()) + " token accounts loaded. Getting data now.");
  // The accounts that hold something, looked up all at once; their outcomes arrive here in this order.
  std::vector<const Holding*> held;
  std::vector<std::string> mints;
  std::vector<std::optional<NftMetadata>> listed;
  for (Holding& holding : *holdings) {
    // The balance arrives as text. "0", an empty text or one that is no number all read as 0 and
    // are skipped, although the count announced above includes them.
    if (!(std::strtod(holding.account.Info.tokenAmount.amount.c_str(), nullptr) > 0)) continue;
    // These pointers lead into the listing, which must not grow or shrink until the pipeline is
    // done. Only the listed metadata is moved out below; the account stays behind for the delivery
    // callback. The three vectors share one index.
    held.push_back(&holding);
    mints.push_back(holding.account.Info.mint);
    listed.push_back(std::move(holding.listed));
  }
  // The pipeline takes the mints by move, and the cache index needs them once more after the run.
  const std::vector<std::string> heldMints = mints;
  NftLoadPipeline pipeline(wallet->ActiveRpcClient(), core::WorkerPool::Default(), tryUseLocalContent, NftImageSize,
                           readAhead.get());
  // Captures this coroutine's locals by reference, which holds because the run is awaited before
  // they go away. The index is a position in the held list, not in the full listing: with balances
  // 1, 0, 1 the third holding arrives as index 1. A holding without a usable NFT is announced as a
  // plain token and gets no record.
  NftLoadPipeline::Deliver arrived = [&](std::size_t index, std::optional<VantryNft> found) {
    const chain::TokenAccount& account = held[index]->account;
    if (found) {
      auto nft = std::make_shared<VantryNft>(std::move(*found));
      nft->TokenAccount = account;
      nft->Compressed = held[index]->compressed;
      MetaPlexNFts.push_back(nft);
      router->RaiseMessage(NftArrivedMessage(nft));
    } else {
      router->RaiseMessage(TokenArrivedMessage(account.Info));
    }
  };
  auto running = pipeline.Run(std::move(mints), std::move(arrived), std::move(listed));
  auto ran = co_await running;
  if (!ran) {
    // Reading metadata accounts failed: the load ends at the first NFT of that read, without its finished
    // message.
    Log::Error("Loading the NFT of " + pipeline.FailedMint() + " failed: " + ran.Error());
    co_return;
  }
  // Written only after a complete run, so a broken load does not replace the list of mints that
  // the next read-ahead starts from. A failed write costs no loaded record and is just logged.
  if (auto kept = NftCacheIndex::Remember(engine::Application::DataFiles(), publicKey, heldMints); !kept)
    Log::Info("The NFT cache index could not be written: " + kept.Error());
  const std::string selected = GetSelectedNftPubKey();
  // Selecting raises a message, and a handler may change the member list; looping over a copy
  // keeps the iteration valid. The copy shares the records, it does not duplicate them.
  auto records = MetaPlexNFts;
  for (auto& nft : records)
    if (!selected.empty() && nft->TokenAccount && nft->TokenAccount->PublicKey == selected) SelectNft(nft);
  // Benchmarks read this line: the wall time from the start message to the finished one.
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  // The dummy is not counted: three NFTs found make four records and log 3.
  Log::Info("NFT load finished: " + std::to_string(MetaPlexNFts.size() - 1) + " NFTs in " + std::to_string(ms) + " ms");
  router->RaiseMessage(NftLoadingFinishedMessage{});
}

// All or nothing: if either program's request fails, the accounts of the other are discarded too,
// so a caller never takes half a wallet for a whole one. An owner text that is not a valid key
// ends the same way, before any request is sent.
core::Task<std::optional<std::vector<chain::TokenAccount>>> NftService::GetOwnedTokenAccounts(std::string publicKey) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  auto owner = chain::PublicKey::FromBase58(publicKey);
  if (!holder || !holder->BaseWallet || !owner) {
    // Only the first 64 characters of the given text reach the log, so a long wrong input cannot
    // flood it.
    Log::Error("Token accounts cannot be read for '" + publicKey.substr(0, 64) + "'");
    IsLoadingTokenAccounts = false;
    co_return std::nullopt;
  }
  // NFTs live under both token programs; SPL Token's accounts come first, each list in the node's order.
  static constexpr std::array<chain::PublicKey, 2> Programs{chain::programs::Token, chain::programs::Token2022};
  // Both are asked at once (one round trip, not two).
  chain::RpcClient& rpc = holder->BaseWallet->ActiveRpcClient();
  auto token = rpc.GetTokenAccountsByOwner(*owner, Programs[0], chain::Commitment::Finalized);
  auto token2022 = rpc.GetTokenAccountsByOwner(*owner, Programs[1], chain::Commitment::Finalized);
  std::vector<chain::TokenAccount> accounts;
  // Awaiting in the order of Programs fixes the order of the result, whichever answer comes in
  // first.
  for (std::size_t i = 0; i < Programs.size(); ++i) {
    const chain::PublicKey& program = Programs[i];
    auto* asking = i == 0 ? &token : &token2022;
    auto answer = co_await *asking;
    if (!answer) {
      Log::Error("Token accounts could not be read: " + answer.reason);
      IsLoadingTokenAccounts = false;
      co_return std::nullopt;
    }
    for (auto& account : answer.result->value) {
      // Each account is stamped with the program whose request returned it.
      account.program = program.ToBase58();
      accounts.push_back(std::move(account));
    }
  }
  co_return accounts;
}

// Tries the asset listing first and falls back to token accounts when that gives none. The listing
// is skipped when it is switched off, when the node is known to lack it, or when the key does not
// parse; in the last case the token-account path logs the error.
core::Task<std::optional<std::vector<NftService::Holding>>> NftService::ListHoldings(chain::RpcClient& rpc,
                                                                                     std::string publicKey) {
  auto owner = chain::PublicKey::FromBase58(publicKey);
  if (UseAssetListing && owner && rpc.KnownAssetApi() != chain::RpcClient::AssetApi::Missing) {
    auto assets = ListAssets(rpc, *owner);
    // An empty list is still an answer and is returned as such; only a missing one leads to the
    // fallback.
    if (auto listed = co_await assets) co_return listed;
  }
  auto reading = GetOwnedTokenAccounts(std::move(publicKey));
  auto accounts = co_await reading;
  if (!accounts) co_return std::nullopt;
  std::vector<Holding> holdings;
  holdings.reserve(accounts->size());
  // Token accounts carry no metadata, so the listed part stays empty.
  for (auto& account : *accounts) holdings.push_back(Holding{std::move(account), std::nullopt, false});
  co_return holdings;
}

// Collects the assets page by page. A failure on a later page discards the earlier ones as well,
// because the caller then reads the token accounts from the start and a mix would hold duplicates.
core::Task<std::optional<std::vector<NftService::Holding>>> NftService::ListAssets(chain::RpcClient& rpc,
                                                                                   chain::PublicKey owner) {
  const std::string ownerText = owner.ToBase58();
  std::vector<Holding> holdings;
  std::size_t seen = 0;
  // Keeps a changed setting within what can be asked for: 0 becomes 1 and 5000 becomes 1000.
  const std::uint32_t pageSize = std::clamp<std::uint32_t>(AssetPageSize, 1, 1000);
  // Pages count from 1. With 1000 per page and a total of 2000, the second full page ends the loop
  // without asking for an empty third. A total no larger than the current page's own count is not
  // believed to cover the listing: 1000 items with a total of 1000 on page 1 still lead to page 2.
  for (std::uint32_t page = 1;; ++page) {
    if (page > MaxAssetPages || seen >= MaxAssets) {
      Log::Warning("The asset listing stops at " + std::to_string(holdings.size()) + " assets (" +
                   std::to_string(page - 1) + " pages): the node keeps paging");
      break;
    }
    auto asked = rpc.GetAssetsByOwner(owner, page, pageSize);
    auto answer = co_await asked;
    if (!answer) {
      if (rpc.KnownAssetApi() == chain::RpcClient::AssetApi::Missing)
        Log::Info("The node has no asset listing (getAssetsByOwner); reading token accounts");
      else
        Log::Warning("The asset listing failed (" + answer.reason + "); reading token accounts instead");
      co_return std::nullopt;
    }
    const chain::DigitalAssetPage& got = *answer.result;
    for (const std::string& why : got.skipped) Log::Warning("An asset of the listing was left out: " + why);
    // Of 1000 items seen with 990 read and 4 skipped with a reason, 6 remain to be reported here.
    if (got.itemsSeen > got.skipped.size() + got.items.size())
      Log::Warning("The asset listing left out " +
                   std::to_string(got.itemsSeen - got.items.size() - got.skipped.size()) + " more unreadable assets");
    // Counts what the node sent, including unreadable, burnt and foreign items, so pages full of
    // those also use up the bound.
    seen += got.itemsSeen;
    for (const chain::DigitalAsset& asset : got.items) {
      if (holdings.size() >= MaxAssets) break;
      if (asset.burnt) continue;
      // An asset that names no owner is accepted; only a different owner is refused.
      if (!asset.owner.empty() && asset.owner != ownerText) {
        Log::Warning("The asset listing named " + asset.id + " with another owner; left out");
        continue;
      }
      Holding h;
      h.compressed = asset.compressed;
      chain::TokenAccountInfoDetails& info = h.account.Info;
      info.mint = asset.id;
      info.owner = ownerText;
      info.state = asset.frozen ? "frozen" : "initialized";
      h.account.program = asset.tokenProgram.empty() ? chain::programs::Token.ToBase58() : asset.tokenProgram;
      if (asset.Fungible()) {
        // A fungible asset without a balance gets 0 and is later dropped by the positive-balance
        // filter in Load.
        info.tokenAmount.amount = std::to_string(asset.balance.value_or(0));
        info.tokenAmount.decimals = asset.decimals.value_or(0);
      } else {
        // Other assets need a positive amount to pass that same filter.
        info.tokenAmount.amount = "1";
      }
      if (asset.compressed) {
        // No token account: the asset id stands for it (the selection's key), and the listing's metadata
        // for the metadata account it does not have.
        h.account.PublicKey = asset.id;
        // Undoes the default set above, as no token program holds a compressed asset.
        h.account.program.clear();
        NftMetadata m;
        m.authority = asset.updateAuthority;
        m.mint = asset.id;
        m.data.name = asset.name;
        m.data.symbol = asset.symbol;
        m.data.url = asset.jsonUri;
        m.data.seller_fee_basis_points = asset.sellerFeeBasisPoints;
        for (const auto& c : asset.creators) m.data.creators.push_back(NftCreator{c.address, c.verified, c.share});
        h.listed = std::move(m);
      } else if (!asset.tokenAccount.empty()) {
        h.account.PublicKey = asset.tokenAccount;
      } else {
        // Without token_info the holding is the wallet's associated token account, as wallets keep them.
        auto program = chain::PublicKey::FromBase58(h.account.program);
        auto mint = chain::PublicKey::FromBase58(asset.id);
        // The address is derived from owner, mint and token program together, so the wrong program
        // would give a different account. If either text is not a key, the failure takes the same
        // exit as a failed derivation and the asset is left out.
        auto address = program && mint ? chain::AssociatedTokenAddress(owner, *mint, *program)
                                       : core::Result<chain::ProgramAddress>(core::Fail("not keys"));
        if (!address) {
          Log::Warning("The asset listing named " + asset.id + " under an unknown token program; left out");
          continue;
        }
        h.account.PublicKey = address->address.ToBase58();
      }
      holdings.push_back(std::move(h));
    }
    // A short page is the last; so is one at or past the count the node gave for the whole listing.
    if (got.itemsSeen < pageSize ||
        (got.total && *got.total <= static_cast<std::uint64_t>(page) * pageSize && *got.total > got.itemsSeen))
      break;
  }
  co_return holdings;
}

// Puts the wallet's key in both the mint and the token account address; IsDummyNft recognises the
// record by exactly that equality. Without an account both are empty, and the record is then not
// recognised as the dummy.
std::shared_ptr<VantryNft> NftService::CreateDummyLocalNft(const chain::WalletBase& wallet) const {
  const std::string key = wallet.Account() ? wallet.Account()->PublicKey.ToBase58() : std::string();
  auto nft = std::make_shared<VantryNft>();
  chain::TokenAccount account;
  account.PublicKey = key;
  nft->TokenAccount = account;
  NftMetadata& m = nft->MetaplexData;
  m.mint = key;
  m.nftImage = NftImage{"DummyNft", "", "", LocalDummyNft};
  m.data.name = "Dummy Nft";
  m.data.symbol = "dummy";
  NftJson doc;
  doc.name = "Dummy nft";
  doc.description = "A dummy nft which uses the wallet puy key";
  m.data.json = doc;
  return nft;
}

// A compressed NFT has its asset id as account address too, so the comparison alone would take it
// for the dummy; the first test rules that out.
bool NftService::IsDummyNft(const VantryNft& nft) {
  return !nft.Compressed && nft.TokenAccount && !nft.MetaplexData.mint.empty() &&
         nft.MetaplexData.mint == nft.TokenAccount->PublicKey;
}

std::optional<std::string> NftService::WhyNotBurnable(const VantryNft& nft) {
  if (nft.Compressed) return std::string(CompressedNotBurnable);
  if (IsDummyNft(nft)) return std::string("The stand-in NFT of the wallet's key cannot be burned.");
  return std::nullopt;
}

// The message goes last, so that a handler calling IsNftSelected already sees the new choice. Null
// leaves the present selection alone, while an NFT without a token account stores an empty key,
// which a later load does not select again.
void NftService::SelectNft(const std::shared_ptr<VantryNft>& nft) {
  if (!nft) return;
  SelectedNft = nft;
  engine::Application::Preferences().SetString(SelectedNftKey, nft->TokenAccount ? nft->TokenAccount->PublicKey : "");
  ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(NftSelectedMessage(SelectedNft));
}

// Compares with the stored key, not with SelectedNft, so an NFT announced during a load already
// counts as selected before the load's end selects it.
bool NftService::IsNftSelected(const VantryNft& nft) const {
  return nft.TokenAccount && nft.TokenAccount->PublicKey == GetSelectedNftPubKey();
}

std::string NftService::GetSelectedNftPubKey() const {
  return engine::Application::Preferences().GetString(SelectedNftKey, "");
}

bool NftService::OwnsNftOfMintAuthority(const std::string& authority) const {
  for (auto& nft : MetaPlexNFts)
    if (nft->MetaplexData.authority == authority) return true;
  return false;
}

// Keeps load order. The result shares ownership, so its records outlive the clearing of the list
// by the next load.
std::vector<std::shared_ptr<VantryNft>> NftService::GetAllNftsByMintAuthority(const std::string& mintAuthority) const {
  std::vector<std::shared_ptr<VantryNft>> found;
  for (auto& nft : MetaPlexNFts)
    if (nft->MetaplexData.authority == mintAuthority) found.push_back(nft);
  return found;
}

// Without a registered burn service the call does nothing, and the caller is not told.
void NftService::BurnNft(const VantryNft& currentNft) {
  if (auto burner = ServiceFactory::Instance().Resolve<MetaPlexInteractionService>()) burner->BurnNFt(currentNft);
}

bool NftService::IsGlimmetNft(const VantryNft& nft) const {
  return nft.MetaplexData.authority == GlimmetNftMintAuthority;
}

}  // namespace vantry
