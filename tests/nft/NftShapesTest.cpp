// NFTs of every shape against the dev node's shapes collection: Token-2022 and programmable mints,
// ipfs:// and ar:// addresses through gateways, WebP, SVG, huge and big images, and documents that fail
// for a moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "NftDevNodeTest.h"
#include "chain/ProgramIds.h"
#include "nft/GatewayAddress.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "services/Messages.h"

namespace vantry {
namespace {

// Fixture for the NFT load and burn tests. The node is started once for the whole suite, while the
// gateway addresses and the loader's timeout are process-wide statics, so each test sets or
// changes them and TearDown puts them back.
class NftShapesTest : public testing::NftDevNodeTest {
 protected:
  NftShapesTest() : NftDevNodeTest("vantry-nft-shapes") {}
  static void SetUpTestSuite() { StartNode({"--gift", "--shapes", "--seed", "0"}); }
  void SetUp() override {
    GatewayAddress::IpfsGateway = node->Web() + "/ipfs/";
    GatewayAddress::ArweaveGateway = node->Web() + "/ar/";
    NftDevNodeTest::SetUp();
  }
  void TearDown() override {
    GatewayAddress::IpfsGateway = "https://ipfs.io/ipfs/";
    GatewayAddress::ArweaveGateway = "https://arweave.net/";
    // Restored here rather than in the tests that change it, because a failed ASSERT leaves a
    // test's body early but still runs TearDown.
    VantryFileLoader::TimeoutSeconds = 10;
    NftDevNodeTest::TearDown();
  }
  void Load() { runner->Await(nfts->RequestNftsFromPublicKey(key, true), 120); }
  // The demo collection's entry of `slug` for this test's wallet.
  nlohmann::json Entry(const std::string& slug) {
    // Fetched from the node on each call. A key that is not there becomes null, over which the
    // loop runs zero times, so an unknown wallet or slug gives a null entry. Converting a field of
    // that to std::string throws, which ends the test instead of comparing with empty text.
    auto col = nlohmann::json::parse(node->AdminCall("GET", "/admin/collection"));
    for (auto& e : col["owners"][key])
      if (e["slug"] == slug) return e;
    return {};
  }
};

TEST_F(NftShapesTest, EveryShapeArrivesWithItsPicture) {
  // The 20 MB GIF and the 6000x6000 PNG take their time on a busy machine.
  VantryFileLoader::TimeoutSeconds = 60;
  Load();
  for (const char* name :
       {"Token22 Tern", "Prog Puffin", "Ipfs Ibis", "Ar Auk", "Webp Wren", "Svg Swift", "Huge Heron", "Big Gif Gull"}) {
    auto nft = Named(name);
    ASSERT_TRUE(nft) << name << " is listed";
    ASSERT_TRUE(nft->MetaplexData.nftImage && nft->MetaplexData.nftImage->file) << name << " has its picture";
    // 75x75 is expected whatever the source measured: the 6000x6000 PNG and the SVG both have to
    // arrive scaled to the same size.
    EXPECT_EQ(nft->MetaplexData.nftImage->file->Width(), 75) << name;
    EXPECT_EQ(nft->MetaplexData.nftImage->file->Height(), 75) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / (nft->MetaplexData.mint + ".png"))) << name << " is cached";
  }
  ASSERT_TRUE(Named("Token22 Tern")->TokenAccount);
  EXPECT_EQ(Named("Token22 Tern")->TokenAccount->PublicKey, Entry("token22-tern")["tokenAccount"]);
  // One entry more would mean that a shape was put on the ignore list during the load.
  EXPECT_EQ(VantryNft::GetIgnoreTokenList().TokenList.size(), 1u) << "the game token only";
}

TEST_F(NftShapesTest, ADocumentThatFailsForAMomentIsShownOnTheNextLoadAndNeverIgnored) {
  Load();
  const std::string mint = Entry("ar-auk")["mint"];
  const std::string uri = Entry("ar-auk")["uri"];
  const std::string path = "/ar/" + uri.substr(5);
  // Less than the 2500 ms delay of the first case, so that request runs out of time. The first
  // Load above still had the ordinary timeout.
  VantryFileLoader::TimeoutSeconds = 1;
  // A 503 or 429 is asked again at once (Retry-After: 0) as often as the loader asks: the first load fails.
  const std::string everyAsk = std::to_string(VantryFileLoader::MaxRetries + 1);
  const struct {
    const char* what;
    std::string fault;
  } cases[] = {
      {"a timeout", R"({"path":")" + path + R"(","delayMs":2500,"times":1})"},
      {"a 503", R"({"path":")" + path + R"(","httpStatus":503,"retryAfter":0,"times":)" + everyAsk + "}"},
      {"a 429", R"({"path":")" + path + R"(","httpStatus":429,"retryAfter":0,"times":)" + everyAsk + "}"},
  };
  for (const auto& c : cases) {
    // Both cached files go before the fault is set. A document still on disk could answer the load
    // without a request, and the unspent fault would then hit the second load.
    std::filesystem::remove(dir / (mint + ".json"));
    std::filesystem::remove(dir / (mint + ".png"));
    // The fault's count is used up by the load that follows, which is why the load after that one
    // gets the document.
    node->AdminCall("POST", "/admin/fault", c.fault);
    Load();
    auto failed = Named("Ar Auk");
    ASSERT_TRUE(failed) << c.what << ": still listed, from its metadata";
    EXPECT_FALSE(failed->MetaplexData.data.json) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dir / (mint + ".json"))) << c.what << ": not cached as failed";
    // Copied into a local so that begin() and end() below belong to one list.
    auto ignored = VantryNft::GetIgnoreTokenList().TokenList;
    EXPECT_EQ(std::count(ignored.begin(), ignored.end(), mint), 0) << c.what << ": not ignored";
    Load();
    auto shown = Named("Ar Auk");
    ASSERT_TRUE(shown && shown->MetaplexData.data.json) << c.what << ": the next load has the document";
    EXPECT_TRUE(shown->MetaplexData.nftImage && shown->MetaplexData.nftImage->file) << c.what;
  }
}

TEST_F(NftShapesTest, TheProgrammableAndTheToken2022NftBurnThroughBurnV1) {
  Load();
  for (const char* name : {"Prog Puffin", "Token22 Tern"}) {
    auto nft = Named(name);
    ASSERT_TRUE(nft && nft->TokenAccount) << name;
    auto blockhash = runner->Await(rpc->GetRecentBlockhash());
    ASSERT_TRUE(blockhash);
    const bool programmable = std::string(name) == "Prog Puffin";
    // Built only to look at its instruction and not sent; the burn itself goes through BurnAsync
    // further down.
    auto tx = burner->CreateBurnNFTTransaction(*nft, blockhash.result->value,
                                               programmable ? std::optional<std::uint8_t>(4) : std::nullopt);
    ASSERT_TRUE(tx) << name;
    const auto& ix = tx->Message().instructions.at(0);
    EXPECT_EQ(ix.data, (core::Bytes{41, 0, 1, 0, 0, 0, 0, 0, 0, 0})) << name;
    ASSERT_EQ(ix.accountIndices.size(), 14u) << name;
    // An instruction names its accounts by index into the message's key list, so position i is
    // looked up in two steps.
    const auto account = [&](std::size_t i) { return tx->Message().accountKeys.at(ix.accountIndices[i]).ToBase58(); };
    // Position 10 is the token record, which only the programmable mint has here. For the other
    // mint the metadata program's own id fills the place, so later positions such as 13 do not
    // shift.
    EXPECT_EQ(account(10), programmable ? std::string(Entry("prog-puffin")["tokenRecord"])
                                        : std::string(chain::programs::TokenMetadata.ToBase58()))
        << name;
    EXPECT_EQ(account(13), programmable ? chain::programs::Token.ToBase58() : chain::programs::Token2022.ToBase58())
        << name;
    auto burned = runner->Await(burner->BurnAsync(*nft), 30);
    ASSERT_TRUE(burned) << name << ": " << burned.Error();
    auto tokenAccount = *chain::PublicKey::FromBase58(nft->TokenAccount->PublicKey);
    // The closed account may still be visible for a moment after the burn, so it is polled. A
    // request that fails counts as "not yet"; only a successful answer without a value means
    // closed.
    ASSERT_TRUE(runner->RunUntil(
        [&] {
          auto a = runner->Await(rpc->GetAccountInfo(tokenAccount));
          return a && !a.result->value;
        },
        15))
        << name << ": its token account is closed";
  }
}

}  // namespace
}  // namespace vantry
