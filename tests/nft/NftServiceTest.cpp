// The NFT service and lookup against the dev node's demo collection.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "NftDevNodeTest.h"
#include "chain/Keypair.h"
#include "chain/ProgramIds.h"
#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftCacheIndex.h"
#include "nft/NftService.h"
#include "services/Messages.h"

namespace vantry {
namespace {

// Records the messages of a load as short texts in one list, so a test can check the order across
// different message types and not just their number.
class NftServiceTest : public testing::NftDevNodeTest {
 protected:
  NftServiceTest() : NftDevNodeTest("vantry-nft") {}
  // The handlers capture this fixture; TearDown ends the scene, and with it the router, while the
  // fixture is still there.
  void Listen(MessageRouter& r) override {
    r.AddHandler(Handler<NftLoadingStartedMessage>::From(
        [this](const NftLoadingStartedMessage&) { events.push_back("started"); }));
    r.AddHandler(Handler<NftLoadingFinishedMessage>::From(
        [this](const NftLoadingFinishedMessage&) { events.push_back("finished"); }));
    r.AddHandler(Handler<NftArrivedMessage>::From(
        [this](const NftArrivedMessage& m) { events.push_back("nft:" + m.NewNFt->MetaplexData.data.name); }));
    r.AddHandler(Handler<TokenArrivedMessage>::From(
        [this](const TokenArrivedMessage& m) { events.push_back("token:" + m.TokenAccountInfoDetails.mint); }));
    r.AddHandler(Handler<NftSelectedMessage>::From(
        [this](const NftSelectedMessage& m) { events.push_back("selected:" + m.NewNFt->MetaplexData.data.name); }));
  }
  void Load(bool cached) {
    // Drops what the login and earlier loads left, so the first event a test sees is this load's
    // own.
    events.clear();
    runner->notices.clear();
    runner->Await(nfts->RequestNftsFromPublicKey(key, cached), 60);
  }
  std::vector<std::string> events;
};

TEST_F(NftServiceTest, LoadsTheGiftedCollectionInTokenAccountOrderWithItsMessages) {
  Load(true);
  // The lines below index into the list, so a load that raised too little has to stop the test
  // here.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "started");
  EXPECT_EQ(events[1], "nft:Dummy Nft");
  EXPECT_EQ(events.back(), "finished");
  EXPECT_FALSE(nfts->IsLoadingTokenAccounts);
  std::size_t nftCount = 0, tokenCount = 0;
  // rfind with position 0 matches only at the start of the text, so "nft:" inside a name is not
  // counted; each comparison adds 0 or 1.
  for (auto& e : events) nftCount += e.rfind("nft:", 0) == 0, tokenCount += e.rfind("token:", 0) == 0;
  // 12 demo NFTs and the dummy; the one whose document is 404 comes from its metadata alone. The game
  // token arrives as a token; the empty account is skipped silently.
  EXPECT_EQ(nftCount, 13u);
  EXPECT_EQ(tokenCount, 1u);
  bool counted = false;
  // Searched by its fixed part, because the text begins with the number of accounts.
  for (auto& n : runner->notices) counted |= n.find(" token accounts loaded. Getting data now.") != std::string::npos;
  EXPECT_TRUE(counted);
  auto gif = Named("Glimmet #2");
  ASSERT_TRUE(gif && gif->MetaplexData.nftImage && gif->MetaplexData.nftImage->file);
  EXPECT_EQ(gif->MetaplexData.nftImage->file->Width(), 75);
  EXPECT_EQ(gif->MetaplexData.nftImage->file->Height(), 75);
  auto upper = Named("Sky Finch");
  ASSERT_TRUE(upper && upper->MetaplexData.nftImage) << "an upper-case .GIF still decodes";
  auto broken = Named("Broken Document");
  // The NFT must be in the list although its document is 404: a lost document costs the details,
  // not the NFT.
  ASSERT_TRUE(broken);
  EXPECT_FALSE(broken->MetaplexData.data.json) << "yielded without document";
  EXPECT_FALSE(broken->MetaplexData.nftImage) << "and without image";
  bool ignoredNotice = false;
  for (auto& n : runner->notices)
    ignoredNotice |= n.rfind("Added ", 0) == 0 && n.find(" to ignore list.") != std::string::npos;
  EXPECT_TRUE(ignoredNotice);
  EXPECT_TRUE(nfts->IsGlimmetNft(*Named("Glimmet #1")));
  EXPECT_FALSE(nfts->IsGlimmetNft(*Named("Ember Wing")));
  EXPECT_TRUE(std::filesystem::exists(dir / (gif->MetaplexData.mint + ".json")));
  EXPECT_TRUE(std::filesystem::exists(dir / (gif->MetaplexData.mint + ".png")));
}

TEST_F(NftServiceTest, WarmLoadServesTheCacheAndRestoresTheSelection) {
  Load(true);
  nfts->SelectNft(Named("Night Owl"));
  // The selection is stored as the token account's key, not as the mint or the name.
  EXPECT_EQ(engine::Application::Preferences().GetString("SelectedNft"), Named("Night Owl")->TokenAccount->PublicKey);
  auto& http = core::HttpClient::Default();
  // Read after the first load, so the differences below are the warm load's alone.
  std::size_t gets = http.GetsSent(), posts = http.PostsSent();
  Load(true);
  // Only the three NFTs without a cached image are read again (their document, and one image that is 404;
  // the 404 document is asked again on every load).
  EXPECT_EQ(http.GetsSent() - gets, 4u);
  EXPECT_EQ(http.PostsSent() - posts, 2u)
      << "one page of the asset listing, and the three incomplete NFTs' metadata in one call";
  auto selected = std::find(events.begin(), events.end(), "selected:Night Owl");
  ASSERT_NE(selected, events.end());
  // The last event has index size - 1, so a smaller index puts the selection before it. A listener
  // that acts on the finished message finds the selection already restored.
  EXPECT_LT(selected - events.begin(), static_cast<long>(events.size()) - 1) << "before the finished message";
  EXPECT_TRUE(nfts->IsNftSelected(*Named("Night Owl")));
}

TEST_F(NftServiceTest, ADeletedImageIsFetchedAgainAndAColdLoadClearsTheIgnoreList) {
  Load(true);
  auto owl = Named("Night Owl");
  auto png = dir / (owl->MetaplexData.mint + ".png");
  auto json = dir / (owl->MetaplexData.mint + ".json");
  // Kept before the file is deleted, to compare the rewritten one with it byte for byte.
  std::string cached = *core::ReadWholeFile(json);
  std::filesystem::remove(png);
  std::filesystem::remove(json);
  auto& http = core::HttpClient::Default();
  std::size_t gets = http.GetsSent();
  Load(true);
  // 2 for Night Owl and the 4 that any warm load makes give 6.
  EXPECT_EQ(http.GetsSent() - gets, 6u) << "its document and image, plus the three incomplete NFTs' 4";
  EXPECT_TRUE(std::filesystem::exists(png));
  EXPECT_EQ(*core::ReadWholeFile(json), cached) << "both files rewritten, the same bytes";
  ASSERT_TRUE(engine::Application::Preferences().HasKey("IgnoredTokenList"));
  auto before = VantryNft::GetIgnoreTokenList().TokenList.size();
  EXPECT_EQ(before, 1u) << "the game token";
  Load(false);
  // A count of 1 alone would also fit a list never cleared that took no duplicate; the load
  // without the cache is what makes the token be judged anew.
  EXPECT_EQ(VantryNft::GetIgnoreTokenList().TokenList.size(), 1u) << "cleared, then the same one found again";
}

TEST_F(NftServiceTest, SecondRequestWhileLoadingIsRefusedAndUnreadableAccountsEndTheLoad) {
  // Held, not awaited, so that the second request falls into a running load.
  auto first = nfts->RequestNftsFromPublicKey(key, true);
  runner->notices.clear();
  auto second = nfts->RequestNftsFromPublicKey(key, true);
  // No frame runs between the second call and this check, so the refusal has to be announced
  // within the call itself.
  EXPECT_EQ(runner->notices, (std::vector<std::string>{"Loading in progress."}));
  // The first load has to end before the faults are set and before the next Load, which would
  // otherwise be refused as well.
  runner->RunUntil([&] { return first.IsDone(); }, 60);
  // The asset listing fails, and so does the token-account road it falls back to.
  node->AdminCall("POST", "/admin/fault", R"({"method":"getAssetsByOwner","httpStatus":500,"times":1})");
  // The road asks for the accounts of two programs, but one failed answer is enough to end the
  // load: a partial wallet is not shown.
  node->AdminCall("POST", "/admin/fault", R"({"method":"getTokenAccountsByOwner","httpStatus":500,"times":1})");
  Load(true);
  // The exact list also rules out the dummy and any NFT: after a failed listing nothing arrives.
  EXPECT_EQ(events, (std::vector<std::string>{"started"})) << "no finished message";
  EXPECT_NE(std::find(runner->notices.begin(), runner->notices.end(),
                      "Could not load Token Accounts, are you connected to the internet?"),
            runner->notices.end());
  // If the flag stayed set, later requests would be refused as "in progress".
  EXPECT_FALSE(nfts->IsLoadingTokenAccounts);
}

TEST_F(NftServiceTest, BurningAnNftClosesItsTokenAccount) {
  Load(true);
  auto pilot = Named("Pixel Pilot");
  ASSERT_TRUE(pilot && pilot->TokenAccount);
  auto tokenAccount = *chain::PublicKey::FromBase58(pilot->TokenAccount->PublicKey);
  auto blockhash = runner->Await(rpc->GetRecentBlockhash());
  ASSERT_TRUE(blockhash);
  // This transaction is built only to be looked at and is never sent; BurnAsync below does the
  // burn.
  auto transaction = burner->CreateBurnNFTTransaction(*pilot, blockhash.result->value);
  ASSERT_TRUE(transaction);
  const auto& message = transaction->Message();
  ASSERT_EQ(message.instructions.size(), 1u);
  // One byte is the whole instruction data; no arguments follow it.
  EXPECT_EQ(message.instructions[0].data, core::Bytes{29});
  EXPECT_EQ(message.instructions[0].accountIndices.size(), 6u);
  EXPECT_EQ(message.header.numRequiredSignatures, 1) << "only the owner signs";
  // The first account key of a Solana message pays the fee, so the owner pays as well as signs.
  EXPECT_EQ(message.accountKeys[0].ToBase58(), key);

  auto burned = runner->Await(burner->BurnAsync(*pilot), 30);
  ASSERT_TRUE(burned) << burned.Error();
  // The condition is never true, so this just runs the loop for half a second, longer than the
  // node's 300 ms to finality. Read earlier, the account could still be there.
  runner->RunUntil([] { return false; }, 0.5);
  auto account = runner->Await(rpc->GetAccountInfo(tokenAccount));
  ASSERT_TRUE(account) << account.reason;
  // The request itself succeeded above, so an empty value means that the account does not exist,
  // not that the node failed to answer.
  EXPECT_FALSE(account.result->value) << "the token account is gone";
}

TEST_F(NftServiceTest, BurnWithoutANodeOnlySaysThereIsNoBlockhash) {
  Load(true);
  auto owl = Named("Night Owl");
  // The rule fits any method and can take two requests; it is cleared at the end so that no unused
  // failure is left.
  node->AdminCall("POST", "/admin/fault", R"({"method":"*","httpStatus":500,"times":2})");
  runner->notices.clear();
  auto burned = runner->Await(burner->BurnAsync(*owl), 30);
  EXPECT_FALSE(burned);
  // The whole list is compared, so a further notice would fail the test too.
  EXPECT_EQ(runner->notices, (std::vector<std::string>{"Block hash null. Connected to internet?"}));
  node->AdminCall("POST", "/admin/faults/clear", "{}");
}

TEST_F(NftServiceTest, AnswersOutOfOrderAndLateGiveTheMessagesAndNoticesOfASequentialLoad) {
  // In the SPL Token accounts' order: the token-account road.
  nfts->UseAssetListing = false;
  // The one-mint lookup, one mint after another, as the game once loaded: the sequence to match.
  auto accounts = runner->Await(rpc->GetTokenAccountsByOwner(*chain::PublicKey::FromBase58(key), chain::programs::Token,
                                                             chain::Commitment::Finalized));
  ASSERT_TRUE(accounts) << accounts.reason;
  std::vector<std::string> sequential;
  runner->notices.clear();
  // The token's "Added ... to ignore list." notice has to appear in this pass. The load below runs
  // without the cache and clears the list itself.
  engine::Application::Preferences().DeleteKey("IgnoredTokenList");
  for (auto& account : accounts.result->value) {
    // The amount is a text, hence the conversion. Empty accounts are skipped here because the load
    // passes over them in silence.
    if (!(std::strtod(account.Info.tokenAmount.amount.c_str(), nullptr) > 0)) continue;
    auto found = runner->Await(VantryNft::TryGetNftData(account.Info.mint, *rpc, false, false), 30);
    ASSERT_TRUE(found) << found.Error();
    // For each mint the notices come first, then its outcome. This is the order the concurrent
    // load has to reproduce.
    for (auto& n : runner->notices) sequential.push_back(n);
    runner->notices.clear();
    // A successful lookup with no NFT in it means a plain token.
    sequential.push_back(found.Value() ? "nft:" + found.Value()->MetaplexData.data.name : "token:" + account.Info.mint);
  }

  std::vector<std::string> merged;
  auto& r = *runner->router;
  r.AddHandler(Handler<ShowBlimpMessage>::From([&](const ShowBlimpMessage& m) {
    // The count of accounts and the dummy, left out below, belong to a whole load; the one-by-one
    // lookups have no counterpart for them.
    if (m.BlimpText.find(" token accounts loaded.") == std::string::npos) merged.push_back(m.BlimpText);
  }));
  r.AddHandler(Handler<NftArrivedMessage>::From([&](const NftArrivedMessage& m) {
    if (m.NewNFt->MetaplexData.data.name != "Dummy Nft") merged.push_back("nft:" + m.NewNFt->MetaplexData.data.name);
  }));
  r.AddHandler(Handler<TokenArrivedMessage>::From(
      [&](const TokenArrivedMessage& m) { merged.push_back("token:" + m.TokenAccountInfoDetails.mint); }));
  // The spread delays let later documents and images overtake earlier ones, so equal sequences
  // show that the results are put back in account order before they are announced.
  node->AdminCall("POST", "/admin/fault", R"({"web":"/doc/","delayMs":10,"spreadMs":250})");
  node->AdminCall("POST", "/admin/fault", R"({"web":"/img/","delayMs":10,"spreadMs":250})");
  Load(false);
  node->AdminCall("POST", "/admin/faults/clear", "{}");
  EXPECT_EQ(merged, sequential);
  EXPECT_EQ(events.back(), "finished");
}

TEST_F(NftServiceTest, AColdLoadOfManyNftsTakesOneMetadataCallPerHundredAndTwoGetsPerNft) {
  // 150 NFTs in all: the gift's 12 (the 404 document and the cut-off one fetch no image) and 138 more.
  node->AdminCall("POST", "/admin/seed", R"({"owner":")" + key + R"(","count":138})");
  auto& http = core::HttpClient::Default();
  std::size_t gets = http.GetsSent(), posts = http.PostsSent();
  Load(false);
  ASSERT_EQ(events.back(), "finished");
  EXPECT_EQ(nfts->MetaPlexNFts.size(), 1u + 150u) << "the dummy and every NFT, the lost document's from its metadata";
  // One page of the asset listing + ⌈151/100⌉ getMultipleAccounts (the 150 mints and the game token's).
  EXPECT_EQ(http.PostsSent() - posts, 1u + 2u);
  EXPECT_EQ(http.GetsSent() - gets, 2u * 150u - 2u);
}

TEST_F(NftServiceTest, ACacheFileThatDoesNotDecodeIsFetchedAgainNeverShownBroken) {
  Load(true);
  auto owl = Named("Night Owl"), pilot = Named("Pixel Pilot");
  const auto png = dir / (owl->MetaplexData.mint + ".png"), json = dir / (pilot->MetaplexData.mint + ".json");
  const std::string goodPng = *core::ReadWholeFile(png);
  // The first half still begins like a proper PNG, so a look at the file's start would not find
  // the damage; it has to be decoded.
  ASSERT_TRUE(core::WriteFileAtomically(png, goodPng.substr(0, goodPng.size() / 2)));  // cut off
  // Only the JSON of Pixel Pilot is broken and its picture is intact, yet both are fetched: one
  // bad file makes the pair count as absent.
  ASSERT_TRUE(core::WriteFileAtomically(json, "{\"MetaplexData\":"));
  auto& http = core::HttpClient::Default();
  std::size_t gets = http.GetsSent();
  Load(true);
  // Night Owl and Pixel Pilot take 2 each, on top of the usual 4.
  EXPECT_EQ(http.GetsSent() - gets, 4u + 4u)
      << "the three incomplete NFTs' 4, and both broken ones' document and image";
  for (const char* name : {"Night Owl", "Pixel Pilot"}) {
    auto nft = Named(name);
    ASSERT_TRUE(nft && nft->MetaplexData.nftImage && nft->MetaplexData.nftImage->file) << name;
    EXPECT_EQ(nft->MetaplexData.nftImage->file->Width(), 75) << name;
  }
  EXPECT_EQ(*core::ReadWholeFile(png), goodPng) << "rewritten whole";
}

TEST_F(NftServiceTest, AWarmLoadReadsTheCacheWhileTheNodeListsTheWallet) {
  Load(true);
  const std::vector<std::string> expected = events;
  std::vector<std::filesystem::path> cacheFiles;
  // The existence check passes over files that were never written, such as the pictures of the
  // incomplete NFTs.
  for (auto& nft : nfts->MetaPlexNFts)
    for (const char* extension : {".json", ".png"})
      if (std::filesystem::exists(dir / (nft->MetaplexData.mint + extension)))
        cacheFiles.push_back(dir / (nft->MetaplexData.mint + extension));
  // Keeps the test from proving nothing: with few files found, deleting them below would hardly
  // matter.
  ASSERT_GE(cacheFiles.size(), 20u);
  // The listing takes two seconds (by assets or by token accounts); one second in, the cache files are gone.
  // Read ahead, they still serve.
  node->AdminCall("POST", "/admin/fault", R"({"method":"getAssetsByOwner","delayMs":2000,"times":1})");
  node->AdminCall("POST", "/admin/fault", R"({"method":"getTokenAccountsByOwner","delayMs":2000,"times":1})");
  auto& http = core::HttpClient::Default();
  std::size_t gets = http.GetsSent(), posts = http.PostsSent();
  events.clear();
  // Called directly and not through Load, which would wait for the end; the test has to act in the
  // middle of the load.
  auto loading = nfts->RequestNftsFromPublicKey(key, true);
  const auto started = std::chrono::steady_clock::now();
  // Runs the loop until one second of the two has passed; the 5 is just the limit.
  runner->RunUntil([&] { return std::chrono::steady_clock::now() - started > std::chrono::seconds(1); }, 5);
  ASSERT_FALSE(loading.IsDone()) << "still listing";
  const std::size_t postsWhileListing = http.PostsSent();
  EXPECT_GE(postsWhileListing - posts, 2u) << "the listing and, meanwhile, the metadata of the NFTs the cache "
                                              "lacks";
  const std::size_t getsWhileListing = http.GetsSent();
  EXPECT_EQ(getsWhileListing - gets, 4u)
      << "and then their documents, and the image of the one whose document is there";
  // From here on only what is already in memory can serve. A load that opened the files after the
  // listing would have to fetch them, and the GET count below would rise.
  for (auto& file : cacheFiles) std::filesystem::remove(file);
  runner->Await(std::move(loading), 60);
  node->AdminCall("POST", "/admin/faults/clear", "{}");
  // Reading ahead must not show: the messages and their order are those of the first load.
  EXPECT_EQ(events, expected);
  EXPECT_EQ(http.GetsSent() - gets, 4u) << "only the three incomplete NFTs' documents and image, as in any warm load";
  EXPECT_EQ(http.PostsSent(), postsWhileListing) << "their metadata was not asked for again after the listing";
  EXPECT_EQ(http.GetsSent(), getsWhileListing) << "nor their files";
}

TEST_F(NftServiceTest, TheCacheIndexOnlySaysWhatToReadEarly) {
  Load(true);
  const std::vector<std::string> expected = events;
  // A copy of the mint, as the loads below build the list anew.
  const std::string owl = Named("Night Owl")->MetaplexData.mint;
  auto& files = engine::Application::DataFiles();
  std::vector<std::string> listed = NftCacheIndex::Mints(files, key);
  ASSERT_NE(std::find(listed.begin(), listed.end(), owl), listed.end());
  // A stale index: without Night Owl, and with a mint this wallet does not hold whose cache files are there.
  const std::string stranger = chain::Keypair::Generate().PublicKey().ToBase58();
  // The stranger's files are good copies of Night Owl's. If the index decided what is shown, a
  // second Night Owl would turn up among the events.
  for (const char* extension : {".json", ".png"})
    std::filesystem::copy_file(dir / (owl + extension), dir / (stranger + extension));
  std::vector<std::string> stale{stranger};
  for (auto& m : listed)
    if (m != owl) stale.push_back(m);
  // The index now errs both ways: one mint too many, one missing.
  ASSERT_TRUE(NftCacheIndex::Remember(files, key, stale));
  auto& http = core::HttpClient::Default();
  std::size_t gets = http.GetsSent();
  Load(true);
  EXPECT_EQ(events, expected) << "the listing decides; Night Owl still from its cache files";
  // The usual 4, so Night Owl's files were used although the index did not name it.
  EXPECT_EQ(http.GetsSent() - gets, 4u);
  EXPECT_EQ(NftCacheIndex::Mints(files, key), listed) << "the index follows the listing again";
  // A data folder from before the index: the same load, and the index is written.
  ASSERT_TRUE(files.Remove(NftCacheIndex::File));
  // With no index there is nothing to read early; the load must still give the same events and
  // leave a full index behind.
  Load(true);
  EXPECT_EQ(events, expected);
  EXPECT_EQ(NftCacheIndex::Mints(files, key), listed);
}

}  // namespace
}  // namespace vantry
