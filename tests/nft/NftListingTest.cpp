// The wallet's listing against the dev node: the DAS asset listing (getAssetsByOwner, compressed NFTs
// included) beside the token-account road, the fall-back to that road, the bounds against a node that
// pages on for ever, and a rate-limited document server through a whole load.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "../support/DevNodeProcess.h"
#include "../support/TestFolder.h"
#include "NftDevNodeTest.h"
#include "NftTestScene.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "services/Messages.h"

namespace vantry {
namespace {

using testing::DevNodeProcess;

// Adds to the base fixture what a comparison of two listing roads needs: the mints that arrived as
// tokens, the log lines, and the number of POSTs a load took.
class NftListingTest : public testing::NftDevNodeTest {
 protected:
  NftListingTest() : NftDevNodeTest("vantry-nft-listing") {}
  void SetUp() override {
    NftDevNodeTest::SetUp();
    // Added after the base has logged in, so the login's own log lines are not collected.
    logReceiver = core::Log::AddReceiver(
        [this](const std::string& text, const std::string&, core::LogLevel) { logLines.push_back(text); });
  }
  void TearDown() override {
    // The receiver captures this fixture, so it goes first; left in place, lines logged while the
    // scene is torn down or by a later test would still reach it.
    core::Log::RemoveReceiver(logReceiver);
    NftDevNodeTest::TearDown();
  }
  void Listen(MessageRouter& router) override {
    // A set, because the two roads may list the same tokens in a different order.
    router.AddHandler(Handler<TokenArrivedMessage>::From(
        [this](const TokenArrivedMessage& m) { tokens.insert(m.TokenAccountInfoDetails.mint); }));
  }
  // One load; the RPC requests it made.
  std::size_t Load(bool cached) {
    // Emptied before the request, so what a test reads afterwards comes from this load and not
    // from the one before.
    tokens.clear();
    runner->notices.clear();
    logLines.clear();
    auto& http = core::HttpClient::Default();
    // The client is shared and its counter keeps running, so a load's requests are the difference:
    // 10 before and 13 after make 3.
    const std::size_t posts = http.PostsSent();
    runner->Await(nfts->RequestNftsFromPublicKey(key, cached), 60);
    return http.PostsSent() - posts;
  }
  void AddCompressed(int count) {
    // The key is base58 and needs no JSON escaping. For key K and count 2 the body is
    // {"owner":"K","count":2}.
    node->AdminCall("POST", "/admin/compressed", R"({"owner":")" + key + R"(","count":)" + std::to_string(count) + "}");
  }
  void ClearCache() {
    // Pictures go by extension, JSON files also by name length: a 32-byte mint takes 32 to 44
    // base58 characters, so a stem over 30 picks the files named after a mint and leaves
    // shorter-named ones alone.
    for (auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().extension() == ".png" || (f.path().extension() == ".json" && f.path().stem().string().size() > 30))
        std::filesystem::remove(f.path());
  }
  // What a player sees of each listed NFT: name → token account, whether it has its document and picture.
  std::map<std::string, std::string> Seen() const {
    std::map<std::string, std::string> out;
    // Keyed by name, so the order of the list does not count and two NFTs of one name would fold
    // into one. A complete NFT on account A reads "A doc:y image:y"; without a token account the
    // text starts with the space.
    for (auto& n : nfts->MetaPlexNFts)
      out[n->MetaplexData.data.name] =
          (n->TokenAccount ? n->TokenAccount->PublicKey : "") + " doc:" + (n->MetaplexData.data.json ? "y" : "n") +
          " image:" + (n->MetaplexData.nftImage && n->MetaplexData.nftImage->file ? "y" : "n");
    return out;
  }
  bool Logged(const std::string& part) const {
    for (auto& l : logLines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::set<std::string> tokens;
  std::vector<std::string> logLines;
  core::Log::ReceiverId logReceiver = 0;
};

TEST_F(NftListingTest, TheAssetListingGivesTheTokenAccountRoadsNftsInOneCallAndTheCompressedOnesBesides) {
  // Added before either load, so both roads run against the same wallet and differ only in what
  // they can see of it.
  AddCompressed(2);
  nfts->UseAssetListing = false;
  const std::size_t byAccounts = Load(false);
  const auto roadSeen = Seen();
  const auto roadTokens = tokens;
  // A copy, since the second load changes the list itself.
  const auto roadIgnored = VantryNft::GetIgnoreTokenList().TokenList;
  EXPECT_EQ(byAccounts, 3u) << "the token accounts of both programs and the metadata in one call";

  // The second road starts without the files the first one left, so its documents and pictures are
  // its own work.
  ClearCache();
  nfts->UseAssetListing = true;
  const std::size_t byAssets = Load(false);
  EXPECT_EQ(byAssets, 2u) << "one page of assets and the metadata in one call";
  auto seen = Seen();
  for (const char* name : {"Leaf Lark", "Leaf Linnet"}) {
    ASSERT_EQ(seen.count(name), 1u) << name << " is listed";
    auto leaf = Named(name);
    EXPECT_TRUE(leaf->Compressed) << name;
    // A compressed NFT has no token account of its own, so the listing puts the asset id there:
    // TokenAccount's key and the mint are the same text.
    EXPECT_EQ(seen[name], leaf->MetaplexData.mint + " doc:y image:y") << name << ": its asset id keys it";
    EXPECT_EQ(leaf->MetaplexData.nftImage->file->Width(), 75) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / (leaf->MetaplexData.mint + ".png"))) << name << " is cached";
    // With both leaves taken out, the remaining map must equal the first road's exactly, which
    // also shows that nothing else was added.
    seen.erase(name);
  }
  EXPECT_EQ(seen, roadSeen) << "every other NFT as the token-account road lists it, with the same token account";
  EXPECT_EQ(tokens, roadTokens) << "the game token and the lost document arrive as tokens either way";
  EXPECT_EQ(VantryNft::GetIgnoreTokenList().TokenList.size(), roadIgnored.size());
  EXPECT_EQ(rpc->KnownAssetApi(), chain::RpcClient::AssetApi::Answered);
}

TEST_F(NftListingTest, ACompressedNftIsSelectedAndKeptLikeAnyOtherButNeverBurned) {
  AddCompressed(1);
  Load(true);
  auto leaf = Named("Leaf Lark");
  ASSERT_TRUE(leaf);
  EXPECT_FALSE(NftService::IsDummyNft(*leaf)) << "its asset id keys it, yet it is no stand-in";
  EXPECT_EQ(NftService::WhyNotBurnable(*leaf), std::string(NftService::CompressedNotBurnable));
  // The counter-example: an ordinary NFT yields no reason, so the refusal above comes from the
  // compression.
  EXPECT_FALSE(NftService::WhyNotBurnable(*Named("Night Owl")));
  nfts->SelectNft(leaf);
  auto& http = core::HttpClient::Default();
  // Counted just before the burn, to show that the refusal comes ahead of any request, even the
  // one for a blockhash.
  const std::size_t posts = http.PostsSent();
  auto burned = runner->Await(burner->BurnAsync(*leaf), 10);
  ASSERT_FALSE(burned);
  EXPECT_EQ(burned.Error(), NftService::CompressedNotBurnable);
  EXPECT_EQ(http.PostsSent(), posts) << "nothing asked, nothing sent";

  // The next load comes from the cache; the listing still says it is compressed, and the selection holds.
  const std::size_t gets = http.GetsSent();
  Load(true);
  EXPECT_EQ(http.GetsSent() - gets, 4u) << "only the three incomplete demo NFTs' files";
  leaf = Named("Leaf Lark");
  ASSERT_TRUE(leaf && leaf->MetaplexData.nftImage);
  EXPECT_TRUE(leaf->Compressed);
  EXPECT_TRUE(nfts->IsNftSelected(*leaf));
  // Compares pointers: the selection has to be the object now in the list, not one kept from the
  // load before.
  EXPECT_EQ(nfts->SelectedNft, leaf);
}

TEST_F(NftListingTest, EveryPageIsReadAndAListingThatPagesOnStopsAtItsBounds) {
  AddCompressed(3);
  std::size_t listed = 0;
  runner->router->AddHandler(
      Handler<TokenAccountsListedMessage>::From([&](const TokenAccountsListedMessage& m) { listed = m.Count; }));
  // 17 assets at 4 a page give 4 + 4 + 4 + 4 + 1; the sixth request is the metadata call.
  nfts->AssetPageSize = 4;
  // 12 NFTs, 3 compressed, the game token and the empty account: five pages, the last one short.
  EXPECT_EQ(Load(true), 5u + 1u);
  EXPECT_EQ(listed, 17u);
  // 16 NFTs against 17 listed assets: the game token and the empty account drop out, the dummy
  // comes in.
  EXPECT_EQ(nfts->MetaPlexNFts.size(), 1u + 12u + 3u) << "the dummy, the demo NFTs and the compressed";
  EXPECT_FALSE(Logged("stops at"));

  // The page bound alone: 2 pages of 4 hold 8 of the 17 assets.
  nfts->MaxAssetPages = 2;
  Load(true);
  EXPECT_TRUE(Logged("The asset listing stops at 8 assets (2 pages)"));
  EXPECT_EQ(listed, 8u) << "what the two pages held, nothing lost on the way";
  nfts->MaxAssetPages = 20;
  // The asset bound alone: one page gives 4, the second would make 8, so the list is cut to 6
  // after two pages.
  nfts->MaxAssets = 6;
  Load(true);
  EXPECT_TRUE(Logged("The asset listing stops at 6 assets (2 pages)"));
  EXPECT_EQ(listed, 6u);
}

TEST_F(NftListingTest, AnAnswerThatCannotBeUsedFallsBackToTheTokenAccountsAndBadItemsAreLeftOut) {
  // Each fault holds for one request, so it spoils the asset listing once and leaves the fall-back
  // and the next load untouched. The third answer is valid JSON-RPC with a number where the list
  // belongs.
  const struct {
    const char* what;
    std::string fault;
    const char* reason;
  } cases[] = {
      {"HTTP 500", R"({"method":"getAssetsByOwner","httpStatus":500,"times":1})", "HTTP status 500"},
      {"cut-off JSON", R"({"method":"getAssetsByOwner","malformed":true,"times":1})", "not JSON"},
      {"a result that is no page",
       R"({"method":"getAssetsByOwner","httpStatus":200,"times":1,"body":"{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":{\"items\":7}}"})",
       "the result's items is not a list"},
  };
  // Fills the cache first, so that the three faulty loads start alike and can be held to the same
  // request count and the same NFTs.
  Load(true);
  const auto plain = Seen();
  for (const auto& c : cases) {
    node->AdminCall("POST", "/admin/fault", c.fault);
    // The failed listing, the token accounts of both programs, the metadata the cache does not hold.
    EXPECT_EQ(Load(true), 4u) << c.what;
    EXPECT_EQ(Seen(), plain) << c.what << ": the same NFTs";
    EXPECT_TRUE(Logged("The asset listing failed")) << c.what;
    EXPECT_TRUE(Logged(c.reason)) << c.what;
    EXPECT_EQ(nfts->MetaPlexNFts.size(), 13u) << c.what;
  }
  EXPECT_EQ(Load(true), 2u) << "a failure decides nothing: the next load asks for assets again";

  // Items that cannot be read are left out with their reason; the readable ones are listed.
  const std::string mint = Named("Night Owl")->MetaplexData.mint;
  // A canned answer cannot know the request's id; a null id is taken as any.
  const std::string page = R"({"jsonrpc":"2.0","id":null,"result":{"total":3,"items":[{"id":")" + mint +
                           R"("},{"id":17},{"id":")" + mint +
                           R"(","ownership":{"owner":"11111111111111111111111111111111"}}]}})";
  // The page is itself a JSON text inside the fault's "body" string, so dump() does the escaping
  // of its quotes.
  node->AdminCall(
      "POST", "/admin/fault",
      nlohmann::json{{"method", "getAssetsByOwner"}, {"httpStatus", 200}, {"times", 1}, {"body", page}}.dump());
  Load(true);
  EXPECT_EQ(nfts->MetaPlexNFts.size(), 2u) << "the dummy and Night Owl";
  EXPECT_TRUE(Named("Night Owl"));
  EXPECT_TRUE(Logged("An asset of the listing was left out: item 1: asset.id"));
  EXPECT_TRUE(Logged("with another owner; left out"));
}

TEST(NftListingWithoutDas, ANodeWithoutTheMethodIsAskedOnceThenTheTokenAccountsAreRead) {
  // Needs a node with its own flags, so it stands outside the fixture, whose node does answer the
  // asset listing.
  DevNodeProcess plain({"--gift", "--no-das", "--finalize-ms", "300"});
  const auto dir = vantry::testing::FreshTestFolder("vantry-nft-no-das");
  {
    // The inner block ends the scene before its folder is removed and while the node still runs,
    // the order the fixture's TearDown keeps.
    testing::NftTestScene scene(dir, plain.Rpc());
    scene.runner->Start();
    const std::string key = scene.LogIn();
    ASSERT_FALSE(key.empty());
    auto& http = core::HttpClient::Default();
    // The listing asked (first load only), the token accounts of both programs, the metadata of what the
    // cache does not hold.
    for (std::size_t expected : {1u + 2u + 1u, 2u + 1u}) {
      const std::size_t posts = http.PostsSent();
      scene.runner->Await(scene.nfts->RequestNftsFromPublicKey(key, true), 60);
      EXPECT_EQ(http.PostsSent() - posts, expected) << "the first load asks for assets; the second does not";
      EXPECT_EQ(scene.nfts->MetaPlexNFts.size(), 13u);
    }
    EXPECT_EQ(scene.holder->BaseWallet->ActiveRpcClient().KnownAssetApi(), chain::RpcClient::AssetApi::Missing);
  }
  std::filesystem::remove_all(dir);
}

TEST_F(NftListingTest, ADocumentAndAnImageBehindRetryAfterArriveAfterTheWaitWithThePlainLoadsNotices) {
  Load(true);
  auto owl = Named("Night Owl");
  ASSERT_TRUE(owl && owl->MetaplexData.data.json && owl->MetaplexData.nftImage);
  const std::string mint = owl->MetaplexData.mint;
  const std::string doc = "/doc/night-owl.json", image = "/img/night-owl.jpg";
  ASSERT_NE(owl->MetaplexData.data.url.find(doc), std::string::npos);
  // Both files have to go: the test needs the document and the image requested again.
  const auto forget = [&] {
    std::filesystem::remove(dir / (mint + ".json"));
    std::filesystem::remove(dir / (mint + ".png"));
  };
  // The plain load to match: the same one NFT fetched again, without faults.
  forget();
  Load(true);
  const std::vector<std::string> plainNotices = runner->notices;
  forget();
  // Two 429s with Retry-After: 1 for the document, then one for the image: three waits of a second.
  node->AdminCall("POST", "/admin/fault", R"({"path":")" + doc + R"(","httpStatus":429,"times":2})");
  node->AdminCall("POST", "/admin/fault", R"({"path":")" + image + R"(","httpStatus":429,"times":1})");
  // The image's address comes from the document, so the image's wait cannot overlap the document's
  // two: 2 + 1 seconds is the least the load can take.
  const auto started = std::chrono::steady_clock::now();
  Load(true);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_GE(seconds, 3.0) << "each Retry-After waited";
  EXPECT_LT(seconds, 3.0 + 5.0) << "and not much more";
  owl = Named("Night Owl");
  ASSERT_TRUE(owl && owl->MetaplexData.data.json) << "the document arrived";
  ASSERT_TRUE(owl->MetaplexData.nftImage && owl->MetaplexData.nftImage->file) << "and the picture";
  EXPECT_TRUE(std::filesystem::exists(dir / (mint + ".png")));
  EXPECT_EQ(runner->notices, plainNotices) << "the same notices as a plain load";
  auto faults = nlohmann::json::parse(node->AdminCall("GET", "/admin/faults"));
  // Shows that the three 429s were really spent; had the load never asked for one of the paths,
  // its rule would still be listed.
  EXPECT_TRUE(faults["rules"].empty()) << "every 429 was answered: " << faults.dump();
}

}  // namespace
}  // namespace vantry
