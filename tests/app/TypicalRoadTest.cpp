// End to end: the road from login to a stored highscore, through the real binary headless, against the
// dev node with its gift of the demo collection to a new wallet.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "../support/DevNodeProcess.h"
#include "../support/GameProcess.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::DevNodeProcess;
using vantry::testing::GameProcess;

class TypicalRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { node = std::make_unique<DevNodeProcess>(std::vector<std::string>{"--gift"}); }
  static void TearDownTestSuite() { node.reset(); }
  void SetUp() override {
    dataDir = std::filesystem::temp_directory_path() /
              ("vantry-road-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir);
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--data-dir", dataDir.string(), "--rpc", node->Rpc(), "--ws", node->Ws(),
                                  "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    game = std::make_unique<GameProcess>(VANTRY_GAME_BINARY, args);
  }
  json Send(const json& command, double timeout = 60) { return game->Send(command, timeout); }
  json Click(const std::string& name) { return Send({{"cmd", "click"}, {"name", name}}); }
  json WaitFor(const std::string& kind, const std::string& what, double seconds = 30) {
    return Send({{"cmd", "wait"}, {"until", {{kind, what}}}, {"timeout", seconds}}, seconds + 10);
  }
  // Active objects whose path ends with `suffix`, path → text.
  std::map<std::string, std::string> Texts(const std::string& suffix) {
    std::map<std::string, std::string> found;
    json dump = Send({{"cmd", "dump"}});
    for (auto& o : dump["objects"]) {
      std::string path = o["path"];
      if (o["active"] && path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        found[path] = o.value("text", "");
    }
    return found;
  }
  std::string Text(const std::string& suffix) {
    auto found = Texts(suffix);
    return found.size() == 1 ? found.begin()->second : "<" + std::to_string(found.size()) + " matches>";
  }
  json Collection() { return json::parse(node->AdminCall("GET", "/admin/collection")); }
  // Logs in with the in-app wallet and waits until the NFTs have loaded.
  void LogInWithTheInAppWallet() {
    ASSERT_TRUE(Click("DevnetInGameWalletButton")["ok"]);
    ASSERT_TRUE(WaitFor("active", "TabBarRoot")["ok"]);
    // The load has begun once the service holds the dummy NFT; it has ended when it is no longer loading.
    for (int i = 0; i < 600; ++i) {
      json nfts = Send({{"cmd", "nfts"}});
      if (!nfts["loading"] && nfts["mints"].size() > 1) return;
      Send({{"cmd", "step"}, {"frames", 6}});
      ::usleep(50000);
    }
    FAIL() << "the NFTs did not load";
  }

  static inline std::unique_ptr<DevNodeProcess> node;
  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(TypicalRoadTest, InAppLoginShowsTheKeyTheTabBarTheBalancesAndTheGiftInBothLists) {
  Start();
  EXPECT_FALSE(WaitFor("active", "ConnectedRoot", 0.2)["ok"]) << "nothing shown before login";
  LogInWithTheInAppWallet();
  std::string key = Text("WalletPubKeyText");
  ASSERT_EQ(key.size() >= 32, true) << key;

  // The gift arrives with the first airdrop; its NFTs are split between the two lists by symbol.
  json owned = Collection()["owners"][key];
  ASSERT_TRUE(owned.is_array()) << "the node gave the new wallet its gift";
  auto main = Texts("/NftItemListView/NftItem:" + owned[3]["mint"].get<std::string>() + "/Headline");
  EXPECT_EQ(main.size(), 1u) << "Pixel Pilot (VNTY) in the main list";
  auto special = Texts("/GlimmetNftItemListView/NftItem:" + owned[0]["mint"].get<std::string>() + "/Headline");
  EXPECT_EQ(special.size(), 1u) << "Glimmet #1 (GLIM) in the Glimmet list";
  std::set<std::string> symbols;
  for (auto& nft : owned) {
    std::string mint = nft["mint"];
    auto inMain = Texts("/NftItemListView/NftItem:" + mint + "/PowerLevel");
    auto inGlimmet = Texts("/GlimmetNftItemListView/NftItem:" + mint + "/PowerLevel");
    if (nft["symbol"] == "GLIM") EXPECT_TRUE(inMain.empty()) << nft["name"];
    else EXPECT_TRUE(inGlimmet.empty()) << nft["name"];
    EXPECT_LE(inMain.size() + inGlimmet.size(), 1u) << nft["name"] << " listed once";
    for (auto& [path, text] : inMain) EXPECT_EQ(text, "Score: 0") << path;
    for (auto& [path, text] : inGlimmet) EXPECT_EQ(text, "Score: 0") << path;
  }
  EXPECT_EQ(Text("SolBalance"), "1.00 sol");
  EXPECT_EQ(Text("TokenAmount"), "1234.50");
  EXPECT_EQ(Text("YouOwnAGlimmetText"), "You own a Glimmet: double points!");
}

}  // namespace
}  // namespace vantry::app
