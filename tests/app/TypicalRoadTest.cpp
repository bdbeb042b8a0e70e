// End to end: the road from login to a stored highscore, through the real binary headless, against the
// dev node with its gift of the demo collection to a new wallet.
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/GameProcess.h"
#include "../support/TestFolder.h"
#include "chain/Sha256.h"
#include "core/Bytes.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::DevNodeProcess;
using vantry::testing::GameProcess;

class TypicalRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { node = std::make_unique<DevNodeProcess>(std::vector<std::string>{"--gift"}); }
  static void TearDownTestSuite() { node.reset(); }
  void SetUp() override { dataDir = vantry::testing::FreshTestFolder("vantry-road"); }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--data-dir", dataDir.string(), "--rpc",  node->Rpc(),
                                  "--ws",       node->Ws(),       "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    game = std::make_unique<GameProcess>(VANTRY_GAME_BINARY, args);
  }
  json Send(const json& command, double timeout = 60) {
    json answer = game->Send(command, timeout);
    if (command["cmd"] == "dump") CheckNoticeArea(answer);
    return answer;
  }
  // At every dump: no two notices overlap, and none covers the tab bar, the in-game score and pause
  // button, an open modal panel, the game-over title, or the login screen's title, texts and buttons.
  static inline const std::set<std::string> KeptClear = {
      "TabBarRoot",    "ScoreText",  "PauseButton", "WalletPanel",   "StakingPanel",       "NftContextMenuRoot",
      "GameOverTitle", "LoginTitle", "LoginHint",   "LoginFootnote", "PhantomLoginButton", "DevnetInGameWalletButton"};
  static void CheckNoticeArea(const json& dump) {
    struct Rect {
      std::string name;
      float x, y, w, h;
    };
    std::vector<Rect> notices, kept;
    for (auto& o : dump["objects"]) {
      if (!o["active"] || !o.contains("rect") || !o.value("visible", false)) continue;
      const std::string name = o["name"];
      Rect r{name, o["rect"][0], o["rect"][1], o["rect"][2], o["rect"][3]};
      if (name == "TextBlimp") notices.push_back(r);
      if (KeptClear.count(name)) kept.push_back(r);
    }
    auto overlap = [](const Rect& a, const Rect& b) {
      return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    for (std::size_t i = 0; i < notices.size(); ++i) {
      for (std::size_t j = i + 1; j < notices.size(); ++j)
        EXPECT_FALSE(overlap(notices[i], notices[j])) << "two notices overlap at frame " << dump["frame"];
      for (const Rect& k : kept) EXPECT_FALSE(overlap(notices[i], k)) << "a notice covers " << k.name;
    }
  }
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
      if (o["active"] && path.size() >= suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        found[path] = o.value("text", "");
    }
    return found;
  }
  std::string Text(const std::string& suffix) {
    auto found = Texts(suffix);
    return found.size() == 1 ? found.begin()->second : "<" + std::to_string(found.size()) + " matches>";
  }
  json Collection() { return json::parse(node->AdminCall("GET", "/admin/collection")); }
  json Nfts() { return Send({{"cmd", "nfts"}}); }
  json State() { return Send({{"cmd", "state"}}); }
  json Advance(double seconds) { return Send({{"cmd", "advance"}, {"seconds", seconds}}); }
  // The text at `path` once it says `expected`, or after about 10 s of real time: what follows a node's
  // answer (a score read back) needs frames paced to real time, which `advance` does not give.
  std::string TextBecomes(const std::string& path, const std::string& expected) {
    for (int i = 0; i < 200 && Text(path) != expected; ++i) {
      Send({{"cmd", "step"}, {"frames", 6}});
      ::usleep(50000);
    }
    return Text(path);
  }
  bool Active(const std::string& name) {
    json dump = Send({{"cmd", "dump"}});
    for (auto& o : dump["objects"])
      if (o["name"] == name && o["active"]) return true;
    return false;
  }
  bool Interactable(const std::string& name) {
    json dump = Send({{"cmd", "dump"}});
    for (auto& o : dump["objects"])
      if (o["name"] == name && o["active"]) return o.value("interactable", false);
    return false;
  }
  // Opens the NFT's context menu from its card and selects it.
  void Select(const std::string& mint, const std::string& name) {
    ASSERT_TRUE(Click("NftItem:" + mint)["ok"]);
    EXPECT_EQ(Text("NftNameText"), name);
    ASSERT_TRUE(Click("SelectButton")["ok"]);
    EXPECT_TRUE(WaitFor("notice", name + " selected", 5)["ok"]);
    json nfts = Nfts();
    EXPECT_EQ(nfts["selected"], mint);
    EXPECT_EQ(nfts["page"], 1) << "the game's page";
    EXPECT_EQ(State()["selectedMint"], mint) << "the character flies this NFT";
  }
  // A run with the autopilot through some gaps, then a climb into a pipe; waits for the results panel.
  int PlayAndDie() {
    Send({{"cmd", "autopilot"}, {"on", true}});
    EXPECT_TRUE(Click("StartGameButton")["ok"]);
    Advance(8);
    Send({{"cmd", "autopilot"}, {"on", false}});
    for (int i = 0; i < 80 && !State()["dead"].get<bool>(); ++i) {
      Send({{"cmd", "tap"}});
      Advance(0.15);
    }
    Advance(4);
    EXPECT_EQ(State()["screen"], "GameOverScreen");
    return State()["score"];
  }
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

  // Clicks `name` once it takes presses (a page's buttons wait while its last action runs).
  json ClickWhenReady(const std::string& name, double seconds = 30) {
    for (int i = 0; i < seconds * 10 && !Interactable(name); ++i) {
      Send({{"cmd", "step"}, {"frames", 3}});
      ::usleep(100000);
    }
    return Click(name);
  }
  // Steps the game until the text of the object ending in `suffix` satisfies `ok` (wall-clock seconds).
  template <class Check>
  std::string TextUntil(const std::string& suffix, Check ok, double seconds = 30) {
    std::string text;
    for (int i = 0; i < seconds * 10; ++i) {
      text = Text(suffix);
      if (ok(text)) return text;
      Send({{"cmd", "step"}, {"frames", 3}});
      ::usleep(100000);
    }
    ADD_FAILURE() << suffix << " stayed '" << text << "'";
    return text;
  }

  static inline std::unique_ptr<DevNodeProcess> node;
  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(TypicalRoadTest, InAppLoginShowsTheKeyTheTabBarTheBalancesAndTheGiftInBothLists) {
  Start();
  EXPECT_FALSE(WaitFor("active", "ConnectedRoot", 0.2)["ok"]) << "nothing shown before login";
  // Notices on the login screen keep off its title, its texts and its buttons (each dump checks).
  for (const char* text : {"You are offline: logging in and loading your NFTs need the network", "Back online",
                           "Could not log in: the node did not answer (HTTP 503), try again in a moment"})
    ASSERT_TRUE(Send({{"cmd", "notice"}, {"text", text}})["ok"]);
  EXPECT_EQ(Send({{"cmd", "dump"}})["notices"].size(), 3u);
  Advance(3);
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
    if (nft["symbol"] == "GLIM")
      EXPECT_TRUE(inMain.empty()) << nft["name"];
    else
      EXPECT_TRUE(inGlimmet.empty()) << nft["name"];
    EXPECT_LE(inMain.size() + inGlimmet.size(), 1u) << nft["name"] << " listed once";
    for (auto& [path, text] : inMain) EXPECT_EQ(text, "Score: 0") << path;
    for (auto& [path, text] : inGlimmet) EXPECT_EQ(text, "Score: 0") << path;
  }
  EXPECT_EQ(TextBecomes("SolBalance", "1.00 sol"), "1.00 sol");
  EXPECT_EQ(TextBecomes("TokenAmount", "1234.50"), "1234.50");
  EXPECT_EQ(Text("YouOwnAGlimmetText"), "You own a Glimmet: double points!");

  // The collection and swap pages open in the deep-link wallet's browser, whichever wallet is logged in.
  ASSERT_TRUE(Click("GetVantryTokenButton")["ok"]);
  ASSERT_TRUE(Click("GetGlimmetButton")["ok"]);
  json urls = Send({{"cmd", "dump"}})["urls"];
  ASSERT_GE(urls.size(), 2u);
  const std::string swap = urls[urls.size() - 2], collection = urls.back();
  const std::string mint = Collection()["gameTokenMint"];
  EXPECT_EQ(swap.rfind("https://phantom.app/ul/browse/", 0), 0u) << swap;
  EXPECT_NE(swap.find("%2Fswap%2F%3FinputCurrency%3Dsol%26outputCurrency%3D" + mint +
                      "%26inputAmount%3D0.1%26outputAmount%3D0.9%26fixed%3Din"),
            std::string::npos)
      << swap;
  EXPECT_EQ(collection.rfind("https://phantom.app/ul/browse/", 0), 0u) << collection;
}

TEST_F(TypicalRoadTest, SelectPlaySubmitAndASecondRunRestoresTheSelectionAndTheStoredScore) {
  Start();
  LogInWithTheInAppWallet();
  std::string key = Text("WalletPubKeyText");
  json pilot = Collection()["owners"][key][3];
  const std::string mint = pilot["mint"], card = "/NftItemListView/NftItem:" + mint + "/PowerLevel";
  Select(mint, pilot["name"]);

  int score = PlayAndDie();
  ASSERT_GT(score, 0);
  EXPECT_EQ(Text("GameOverScoreText"), std::to_string(score));
  EXPECT_EQ(Text("BestScoreText"), std::to_string(score));
  EXPECT_EQ(Text("CostText"), "0.00191 sol") << "the first highscore also pays for its account";
  EXPECT_TRUE(Active("NewHud"));
  EXPECT_EQ(Text("GameOverNftCard/Headline"), pilot["name"]);
  ASSERT_TRUE(Interactable("SubmitHighscoreButton"));

  ASSERT_TRUE(Click("SubmitHighscoreButton")["ok"]);
  EXPECT_FALSE(Interactable("SubmitHighscoreButton"));
  EXPECT_TRUE(WaitFor("notice", "Sending transaction using")["ok"]);
  EXPECT_TRUE(WaitFor("notice", "Signed via BaseWallet")["ok"]);
  EXPECT_TRUE(WaitFor("notice", "Transaction finalized")["ok"]);
  const std::string shown = "Score: " + std::to_string(score);
  EXPECT_EQ(TextBecomes("GameOverNftCard/PowerLevel", shown), shown) << "the score is read again once confirmed";
  EXPECT_EQ(Text(card), shown) << "the list shows it too";
  EXPECT_EQ(Send({{"cmd", "prefs"}})["prefs"]["TestXp4"], score) << "the run's points went to the experience";
  EXPECT_FALSE(Interactable("SubmitHighscoreButton")) << "one submission per appearance";

  // The demonstration transfer refreshes the balance as soon as it is confirmed.
  Advance(3);  // the earlier notices go
  ASSERT_TRUE(Click("PhantomTransactionButton")["ok"]);
  EXPECT_EQ(Text("PhantomTransactionButtonText"), "Tap to confirm") << "money leaves only on the second tap";
  EXPECT_FALSE(WaitFor("notice", "Sending transaction", 1)["ok"]);
  ASSERT_TRUE(Click("PhantomTransactionButton")["ok"]);
  EXPECT_EQ(Text("PhantomTransactionButtonText"), "Send 0.1 SOL");
  EXPECT_TRUE(WaitFor("notice", "Transaction finalized")["ok"]);
  EXPECT_EQ(TextBecomes("SolBalance", "0.90 sol"), "0.90 sol")
      << "1 SOL less the highscore, its account, the fees and 0.1 SOL";
  Send({{"cmd", "quit"}});
  game->Wait(10);

  // The same data folder: the cached NFTs, the remembered selection and the stored score come back.
  Start();
  LogInWithTheInAppWallet();
  EXPECT_EQ(Nfts()["selected"], mint);
  EXPECT_EQ(TextBecomes(card, shown), shown);
}

// A provider's key in the node address and in a header reaches the node, and nothing the game writes:
// not its log, not its stderr, no file of its data folder.
TEST_F(TypicalRoadTest, KeysInTheNodeAddressAndHeadersStayOutOfEveryLogAndFile) {
  const std::string rpc = node->Rpc() + "/?api-key=SECRET", stderrFile = dataDir.string() + ".stderr";
  std::vector<std::string> args{"--data-dir",   dataDir.string(),     "--rpc",  rpc,
                                "--rpc-header", "x-api-key: SECRET2", "--seed", "1"};
  game = std::make_unique<GameProcess>(VANTRY_GAME_BINARY, args, stderrFile);
  LogInWithTheInAppWallet();
  json pilot = Collection()["owners"][Text("WalletPubKeyText")][3];
  Select(pilot["mint"], pilot["name"]);
  ASSERT_GT(PlayAndDie(), 0);
  ASSERT_TRUE(Click("SubmitHighscoreButton")["ok"]);
  EXPECT_TRUE(WaitFor("notice", "Transaction finalized")["ok"]);
  Send({{"cmd", "quit"}});
  game->Wait(10);

  std::vector<std::filesystem::path> written{stderrFile};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir))
    if (entry.is_regular_file()) written.push_back(entry.path());
  bool sawLog = false;
  for (const auto& file : written) {
    std::ifstream in(file, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sawLog = sawLog || (file.filename() == "vantry.log" && content.find("Node: ") != std::string::npos);
    EXPECT_EQ(content.find("SECRET"), std::string::npos) << file;
  }
  EXPECT_TRUE(sawLog) << "the log was written and names the node";
  std::filesystem::remove(stderrFile);
}

// On a public cluster (here mainnet-beta read from the dev node) the dev node's demo token and highscore
// program are nobody's: the token panel and the swap button say there is no game token, and a submission
// says there is no highscore program and sends nothing.
TEST_F(TypicalRoadTest, OnAPublicClusterTheDevelopmentAccountsAreNotUsedAndEachFeatureSaysSo) {
  Start({"--cluster", "mainnet-beta"});
  LogInWithTheInAppWallet();
  EXPECT_EQ(TextBecomes("TokenAmount", "no token"), "no token");
  const std::size_t urls = Send({{"cmd", "dump"}})["urls"].size();
  ASSERT_TRUE(Click("GetVantryTokenButton")["ok"]);
  EXPECT_TRUE(WaitFor("notice", "There is no game token on this cluster (token-mint).", 5)["ok"]);
  EXPECT_EQ(Send({{"cmd", "dump"}})["urls"].size(), urls) << "no swap page opened";
  const std::string noFarm = "There is no gem farm on this cluster (gemfarm-farm).";
  ASSERT_TRUE(Click("FarmButton")["ok"]);
  EXPECT_EQ(Text("FarmText"), noFarm);
  EXPECT_FALSE(Interactable("StakeButton"));
  ASSERT_TRUE(Click("CloseStakingButton")["ok"]);
  ASSERT_TRUE(Click("RefreshFarmButton")["ok"]);
  EXPECT_TRUE(WaitFor("notice", noFarm, 5)["ok"]);

  json pilot = Collection()["owners"][Text("WalletPubKeyText")][3];
  Select(pilot["mint"], pilot["name"]);
  ASSERT_GT(PlayAndDie(), 0);
  json submit = Click("SubmitHighscoreButton");
  ASSERT_TRUE(submit["ok"]) << submit;
  EXPECT_TRUE(WaitFor("notice", "Highscores cannot be saved on this cluster: no highscore-program is set.", 10)["ok"]);
  EXPECT_FALSE(WaitFor("notice", "Sending transaction using", 3)["ok"]) << "nothing is sent";
  Send({{"cmd", "quit"}});
  game->Wait(10);

  // The cluster's farm, once set, is the one the panel reads (here the dev node's own).
  Start({"--cluster", "mainnet-beta", "--set", "gemfarm-farm=HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac"});
  LogInWithTheInAppWallet();
  ASSERT_TRUE(Click("FarmButton")["ok"]);
  const std::string farm = TextUntil("FarmText", [](const std::string& t) { return t.find("Reward A") != t.npos; });
  EXPECT_EQ(farm.rfind("Farm HBKY…v3ac", 0), 0u) << farm;
}

TEST_F(TypicalRoadTest, TheSameRoadWithTheDeepLinkWalletAndTheDevNodesWalletStandIn) {
  const auto repo =
      std::filesystem::weakly_canonical(std::filesystem::path(__FILE__)).parent_path().parent_path().parent_path();
  std::filesystem::create_directories(dataDir);
  const std::string socket = (dataDir / "deeplink.sock").string();
  // The opener's children inherit the game's stdout, which carries the automation answers; the stand-in
  // prints a line there, so a wrapper sends its output elsewhere.
  const auto walletApp = dataDir / "wallet-app.sh";
  {
    std::ofstream script(walletApp);
    script << "#!/bin/sh\nexec " << (repo / "devnode" / "wallet-app").string() << " --rpc " << node->Rpc()
           << " --socket " << socket << " --keypair " << (dataDir / "phantom-key.json").string() << " \"$@\" >&2\n";
  }
  std::filesystem::permissions(walletApp, std::filesystem::perms::owner_all);
  Start({"--open-url-command", walletApp.string(), "--deep-link-socket", socket});
  json login = Click("PhantomLoginButton");
  ASSERT_EQ(login["ok"], true) << login;
  ASSERT_TRUE(WaitFor("active", "TabBarRoot", 30)["ok"]);
  std::string key = Text("WalletPubKeyText");

  // A wallet of its own: the node mints it some of the collection, then the list is loaded afresh.
  node->AdminCall("POST", "/admin/seed", json{{"owner", key}, {"count", 4}}.dump());
  json nfts;
  auto settle = [&](std::size_t atLeast) {
    for (int i = 0; i < 600; ++i) {
      nfts = Nfts();
      if (!nfts["loading"] && nfts["mints"].size() >= atLeast) return;
      Send({{"cmd", "step"}, {"frames", 6}});
      ::usleep(50000);
    }
  };
  settle(1);  // the login's own load, of a wallet that held nothing yet
  ASSERT_TRUE(Click("GetNFtsNotCachedButton")["ok"]);
  settle(2);
  ASSERT_EQ(nfts["mints"].size(), 5u) << "the dummy NFT and the four minted: " << nfts;
  json pilot = Collection()["owners"][key][3];
  Select(pilot["mint"], pilot["name"]);

  int score = PlayAndDie();
  ASSERT_GT(score, 0);
  ASSERT_TRUE(Interactable("SubmitHighscoreButton"));
  ASSERT_TRUE(Click("SubmitHighscoreButton")["ok"]);
  EXPECT_TRUE(WaitFor("notice", "Sending transaction using: PhantomWallet", 40)["ok"]);
  EXPECT_TRUE(WaitFor("notice", "Signed via BaseWallet", 40)["ok"]) << "the stand-in signed the write";
  EXPECT_TRUE(WaitFor("notice", "Transaction finalized")["ok"]);
  // That notice may be the top-up airdrop's; the write's own confirmation follows within a few polls.
  const std::string shown = "Score: " + std::to_string(score);
  EXPECT_EQ(TextBecomes("GameOverNftCard/PowerLevel", shown), shown) << "the score is read again once confirmed";
}

TEST_F(TypicalRoadTest, ABurnIsToldAndTheNftLeavesTheListOnceTheNodeHasConfirmedIt) {
  Start();
  LogInWithTheInAppWallet();
  json owl = Collection()["owners"][Text("WalletPubKeyText")][5];
  const std::string mint = owl["mint"], name = owl["name"];
  // The dummy NFT (the wallet's own key) offers no burn.
  ASSERT_TRUE(Click("NftItem:" + Text("WalletPubKeyText"))["ok"]);
  EXPECT_FALSE(Active("BurnButton"));
  ASSERT_TRUE(Click("CloseButton")["ok"]);

  ASSERT_TRUE(Click("NftItem:" + mint)["ok"]);
  ASSERT_TRUE(Click("BurnButton")["ok"]);
  EXPECT_EQ(Text("BurnConfirmText"), "Burn " + name + "? This cannot be undone.");
  EXPECT_EQ(Text("BurnButtonText"), "Yes, burn");
  EXPECT_FALSE(WaitFor("notice", "Burning " + name, 1)["ok"]) << "one tap burns nothing";
  ASSERT_TRUE(Click("CloseButton")["ok"]);
  ASSERT_TRUE(Click("NftItem:" + mint)["ok"]);
  EXPECT_FALSE(Active("BurnConfirmText")) << "closing disarms";
  ASSERT_TRUE(Click("BurnButton")["ok"]);
  ASSERT_TRUE(Click("BurnButton")["ok"]);
  EXPECT_TRUE(Active("NftContextMenuRoot")) << "the menu stays open while the burn runs";
  EXPECT_TRUE(WaitFor("notice", "Burning " + name)["ok"]);
  EXPECT_TRUE(WaitFor("notice", name + " burned")["ok"]);
  Advance(0.1);
  EXPECT_FALSE(Active("NftItem:" + mint));
  EXPECT_FALSE(Active("NftContextMenuRoot"));
  json mints = Nfts()["mints"];
  EXPECT_EQ(std::find(mints.begin(), mints.end(), mint), mints.end());
}

// The staking panel of the wallet page against the node's gem farm: a new player stakes the selected NFT
// (the farmer is made on the way), rewards accrue as the node's clock runs, the claim pays them, and the
// NFT comes back after the cooldown. The panel follows each step through its subscriptions.
TEST_F(TypicalRoadTest, StakingTheSelectedNftEarnsClaimsAndComesBackAfterTheCooldown) {
  Start();
  LogInWithTheInAppWallet();
  const std::string owner = Text("WalletPubKeyText");
  json nft = Collection()["owners"][owner][0];
  Select(nft["mint"], nft["name"]);
  auto has = [](const std::string& part) {
    return [part](const std::string& t) { return t.find(part) != std::string::npos; };
  };
  auto tokens = [&](const std::string& account) {
    int status = 0;
    json answer = json::parse(DevNodeProcess::HttpCall(
        node->Rpc(), "POST", "/",
        json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "getTokenAccountBalance"}, {"params", {account}}}.dump(),
        status));
    return answer["result"]["value"].value("amount", std::string("?"));
  };

  ASSERT_TRUE(Click("FarmButton")["ok"]);
  EXPECT_TRUE(has("Reward B")(TextUntil("FarmText", has("Reward A"))));
  EXPECT_EQ(TextUntil("FarmerStateText", has("farmer")), "Not a farmer yet: your first action makes you one");

  ASSERT_TRUE(Click("StakeButton")["ok"]);
  EXPECT_EQ(TextUntil("FarmerStateText", has("Staked")), "Staked: 1 NFT");
  EXPECT_TRUE(has("Your share: 1 of")(Text("ShareText")));
  EXPECT_EQ(tokens(nft["tokenAccount"]), "0") << "the NFT is in the vault";
  // The wallet page again (selecting went to the game's page), for a picture of the panel.
  ASSERT_TRUE(Click("NftsTab")["ok"]);
  Advance(6);  // past the notices
  std::filesystem::create_directories(dataDir);
  ASSERT_TRUE(Send({{"cmd", "screenshot"}, {"path", (dataDir / "staking.png").string()}})["ok"]);
  if (const char* keep = std::getenv("VANTRY_SCREENSHOT_DIR"))
    std::filesystem::copy_file(dataDir / "staking.png", std::filesystem::path(keep) / "staking.png",
                               std::filesystem::copy_options::overwrite_existing);

  // Time passes on the node; a refresh brings the farmer's rewards up to it.
  node->AdminCall("POST", "/admin/clock", R"({"advanceSec":100})");
  ASSERT_TRUE(Click("RefreshFarmButton")["ok"]);
  const std::string earned =
      TextUntil("RewardsText", [](const std::string& t) { return t.rfind("A: 0.0003", 0) == 0; });
  EXPECT_TRUE(has("A: 0.0003")(earned)) << "3 a second for 100 s, 6 decimals";
  const auto gameTokens = [&] {
    int status = 0;
    json answer = json::parse(DevNodeProcess::HttpCall(
        node->Rpc(), "POST", "/",
        json{{"jsonrpc", "2.0"},
             {"id", 1},
             {"method", "getTokenAccountsByOwner"},
             {"params", {owner, {{"mint", Collection()["gameTokenMint"]}}, {{"encoding", "jsonParsed"}}}}}
            .dump(),
        status));
    return std::stoull(
        answer["result"]["value"][0]["account"]["data"]["parsed"]["info"]["tokenAmount"]["amount"].get<std::string>());
  };
  const auto before = gameTokens();
  ASSERT_TRUE(ClickWhenReady("ClaimButton")["ok"]);
  TextUntil("RewardsText", has(", 0.00 to claim\nB"));
  EXPECT_GE(gameTokens(), before + 300) << "reward A paid into the game token account";

  ASSERT_TRUE(ClickWhenReady("UnstakeButton")["ok"]);
  EXPECT_TRUE(has("Cooling down")(TextUntil("FarmerStateText", has("Cool"))));
  node->AdminCall("POST", "/admin/clock", R"({"advanceSec":61})");
  ASSERT_TRUE(ClickWhenReady("UnstakeButton")["ok"]);
  EXPECT_EQ(TextUntil("FarmerStateText", has("Unstaked"), 40), "Unstaked");
  for (int i = 0; i < 300 && tokens(nft["tokenAccount"]) != "1"; ++i) {
    Send({{"cmd", "step"}, {"frames", 3}});
    ::usleep(100000);
  }
  EXPECT_EQ(tokens(nft["tokenAccount"]), "1") << "the NFT is back in the wallet";
}

TEST_F(TypicalRoadTest, TheReceiveScreensQrCodeOnScreenDecodesToTheWalletKey) {
  Start();
  LogInWithTheInAppWallet();
  std::string key = Text("WalletPubKeyText");
  ASSERT_TRUE(Click("WalletButton")["ok"]);
  ASSERT_TRUE(Click("ReceiveButton")["ok"]);
  Advance(5.5);  // the notices go: the first few, then the latest few
  EXPECT_EQ(Text("PublicKeyText"), key);
  EXPECT_TRUE(Active("AirdropButton")) << "a development network";
  std::filesystem::create_directories(dataDir);
  const auto shot = dataDir / "receive.png";
  ASSERT_TRUE(Send({{"cmd", "screenshot"}, {"path", shot.string()}})["ok"]);
  std::ifstream file(shot, std::ios::binary);
  core::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto picture = engine::ImageCodec::Decode(bytes);
  ASSERT_TRUE(picture) << picture.Error();
  ZXing::ImageView view((*picture)->Pixels().data(), (*picture)->Width(), (*picture)->Height(),
                        ZXing::ImageFormat::RGBX);
  EXPECT_EQ(ZXing::ReadBarcode(view).text(), key);
}

// The same road against a wallet that owns one NFT of every shape the node can mint (the shapes
// collection beside the gift), each from its own host and in its own image format.
class ShapesRoadTest : public TypicalRoadTest {
 protected:
  static void SetUpTestSuite() {
    node = std::make_unique<DevNodeProcess>(std::vector<std::string>{"--gift", "--shapes"});
  }
  // The picture the list and the cache hold for `mint`: its cached thumbnail, decoded.
  std::string CachedPictureSha256(const std::string& mint) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dataDir)) {
      if (entry.path().filename() != mint + ".png") continue;
      std::ifstream file(entry.path(), std::ios::binary);
      const core::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      auto picture = engine::ImageCodec::Decode(bytes);
      if (!picture) return "undecodable: " + picture.Error();
      const auto& pixels = (*picture)->Pixels();
      return core::ToHex(chain::Sha256::Hash(core::ByteView(pixels.data(), pixels.size())));
    }
    return "not cached";
  }
};

// Every shape: selected from its card, flown, its score submitted and read back; the character is drawn
// with the NFT's own picture, or (no picture to be had) with the house bird and a notice that says so.
TEST_F(ShapesRoadTest, EveryShapeFliesAsTheCharacterWithItsPictureAndKeepsItsScore) {
  Start({"--set", "ipfs-gateway=" + node->Web() + "/ipfs/", "--set", "arweave-gateway=" + node->Web() + "/ar/", "--set",
         "download-timeout=60"});
  LogInWithTheInAppWallet();
  const std::string owner = Text("WalletPubKeyText");
  const json collection = Collection();
  std::map<std::string, json> owned;
  for (const json& entry : collection["owners"][owner]) owned[entry.value("slug", "")] = entry;
  const json listed = Nfts()["mints"];
  const auto isListed = [&](const std::string& mint) {
    return std::find(listed.begin(), listed.end(), mint) != listed.end();
  };

  const struct {
    const char* slug;
    bool picture;
  } shapes[] = {
      {"glimmet-1", true},     // PNG, the special collection
      {"sky-finch", true},     // GIF, its file name in capitals
      {"night-owl", true},     // JPEG
      {"broken-doc", false},   // a document cut off mid-value
      {"lost-doc", false},     // a document that is not there (404): from its metadata alone
      {"lost-image", false},   // an image that is not there
      {"token22-tern", true},  // a Token-2022 mint
      {"prog-puffin", true},   // a programmable NFT
      {"ipfs-ibis", true},     // document and image at ipfs:// addresses
      {"ar-auk", true},        // at ar:// addresses
      {"webp-wren", true},     // WebP
      {"svg-swift", true},     // SVG
      {"huge-heron", true},    // 6000 x 6000 PNG
      {"big-gif-gull", true},  // a 20 MB GIF
      {"page-pipit", false},   // its file is a web page, not a picture
  };
  int submitted = 0;
  for (const auto& shape : shapes) {
    SCOPED_TRACE(shape.slug);
    const json& nft = owned[shape.slug];
    const std::string mint = nft["mint"], name = nft["name"];
    ASSERT_TRUE(isListed(mint));
    Select(mint, name);
    const json sprite = Send({{"cmd", "sprite"}});
    if (shape.picture) {
      EXPECT_FALSE(sprite["fallback"].get<bool>());
      EXPECT_EQ(sprite.value("rgbaSha256", ""), CachedPictureSha256(mint)) << "the picture its card shows";
    } else {
      EXPECT_TRUE(sprite["fallback"].get<bool>());
      EXPECT_TRUE(WaitFor("notice", "No picture for " + name + ": it flies as the house bird", 15)["ok"]);
    }

    ASSERT_TRUE(WaitFor("active", "StartGameButton")["ok"]) << "the game restarted for the new character";
    const int score = PlayAndDie();
    ASSERT_GT(score, 0);
    ASSERT_TRUE(Interactable("SubmitHighscoreButton"));
    ASSERT_TRUE(Click("SubmitHighscoreButton")["ok"]);
    EXPECT_TRUE(WaitFor("notice", "Transaction finalized")["ok"]);
    const std::string shown = "Score: " + std::to_string(score);
    EXPECT_EQ(TextBecomes("GameOverNftCard/PowerLevel", shown), shown) << "read back once confirmed";
    ++submitted;
    Advance(6);  // the notices go
  }
  EXPECT_EQ(submitted, static_cast<int>(std::size(shapes)));
}

}  // namespace
}  // namespace vantry::app
