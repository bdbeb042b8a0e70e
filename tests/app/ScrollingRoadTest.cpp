// End to end on a phone-sized window: a wallet of 40 NFTs, reached with the pointer as a player would —
// drags that scroll both lists, taps that open a card's menu, flings, swipes between the pages — and the
// modal wallet panel that keeps presses off the page below it. Real binary, headless, dev node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/GameProcess.h"
#include "../support/TestFolder.h"
#include "core/Bytes.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::DevNodeProcess;
using vantry::testing::GameProcess;

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  float CenterX() const { return x + w / 2; }
  float CenterY() const { return y + h / 2; }
  bool Inside(const Rect& o) const {
    return x >= o.x - 0.5f && y >= o.y - 0.5f && x + w <= o.x + o.w + 0.5f && y + h <= o.y + o.h + 0.5f;
  }
};

Rect RectOf(const json& o) { return Rect{o["rect"][0], o["rect"][1], o["rect"][2], o["rect"][3]}; }

class ScrollingRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    node = std::make_unique<DevNodeProcess>(std::vector<std::string>{"--gift", "--seed", "40"});
  }
  static void TearDownTestSuite() { node.reset(); }
  void SetUp() override {
    dataDir = vantry::testing::FreshTestFolder("vantry-scroll");
    game = std::make_unique<GameProcess>(
        VANTRY_GAME_BINARY, std::vector<std::string>{"--data-dir", dataDir.string(), "--rpc", node->Rpc(), "--ws",
                                                     node->Ws(), "--window", "390x844"});
    LogIn();
  }
  void TearDown() override {
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  json Send(const json& command, double timeout = 60) { return game->Send(command, timeout); }
  json Dump() { return Send({{"cmd", "dump"}}); }
  // The active object whose path ends with `suffix`.
  static json Find(const json& dump, const std::string& suffix) {
    for (auto& o : dump["objects"]) {
      std::string path = o["path"];
      if (o["active"] && path.size() >= suffix.size() &&
          path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return o;
    }
    return json();
  }
  json Tap(float x, float y) { return Send({{"cmd", "tap"}, {"at", {x, y}}}); }
  json TapOn(const std::string& suffix) {
    json o = Find(Dump(), suffix);
    if (!o.contains("rect")) return json{{"ok", false}, {"error", suffix + " is not drawn"}};
    Rect r = RectOf(o);
    return Tap(r.CenterX(), r.CenterY());
  }
  // A drag that stands still before letting go: it scrolls by the way moved and does not fling.
  json Drag(float x0, float y0, float x1, float y1, double seconds = 0.3, double hold = 0.15) {
    return Send({{"cmd", "drag"}, {"from", {x0, y0}}, {"to", {x1, y1}}, {"seconds", seconds}, {"hold", hold}});
  }
  void LogIn() {
    ASSERT_TRUE(TapOn("DevnetInGameWalletButton")["ok"]);
    for (int i = 0; i < 800; ++i) {
      json nfts = Send({{"cmd", "nfts"}});
      if (!nfts["loading"] && nfts["mints"].size() > 1) {
        Send({{"cmd", "advance"}, {"seconds", 0.5}});
        return;
      }
      Send({{"cmd", "step"}, {"frames", 6}});
      ::usleep(50000);
    }
    FAIL() << "the NFTs did not load";
  }
  // Mints of the cards in `list` ("NftItemListView" or "GlimmetNftItemListView"), top to bottom.
  std::vector<std::string> Cards(const std::string& list) {
    std::vector<std::string> mints;
    json dump = Dump();
    const std::string marker = "/" + list + "/NftItem:";
    for (auto& o : dump["objects"]) {
      std::string path = o["path"];
      if (o["active"] && o["name"].get<std::string>().rfind("NftItem:", 0) == 0 &&
          path.find(marker) != std::string::npos)
        mints.push_back(o["name"].get<std::string>().substr(8));
    }
    return mints;
  }

  static inline std::unique_ptr<DevNodeProcess> node;
  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(ScrollingRoadTest, EveryCardOfBothListsIsDraggedIntoViewAndSelectedWithThePointer) {
  std::size_t cards = 0;
  for (const std::string list : {"NftItemListView", "GlimmetNftItemListView"}) {
    SCOPED_TRACE(list);
    std::vector<std::string> mints = Cards(list);
    cards += mints.size();
    json view = Find(Dump(), "/" + list + "Viewport");
    ASSERT_TRUE(view.contains("scroll")) << view;
    const Rect port = RectOf(view);
    for (const std::string& mint : mints) {
      SCOPED_TRACE(mint);
      // Drag the list until the whole card is inside the view, at most 60 % of the view per drag.
      Rect card;
      bool seen = false;
      for (int tries = 0; tries < 30 && !seen; ++tries) {
        json dump = Dump();
        json o = Find(dump, "/NftItem:" + mint);
        ASSERT_TRUE(o.contains("rect")) << "drawn";
        card = RectOf(o);
        if (card.Inside(port)) {
          EXPECT_TRUE(o["visible"]);
          seen = true;
          break;
        }
        float away = card.CenterY() - port.CenterY();
        float step = std::copysign(std::min(std::fabs(away), port.h * 0.6f), away);
        float from = port.CenterY() + step / 2, to = port.CenterY() - step / 2;
        ASSERT_TRUE(Drag(port.CenterX(), from, port.CenterX(), to)["ok"]);
      }
      ASSERT_TRUE(seen) << "the card never came into view";
      json tapped = Tap(card.CenterX(), card.CenterY());
      ASSERT_NE(tapped["hit"].get<std::string>().find("NftItem:" + mint), std::string::npos) << tapped;
      ASSERT_TRUE(TapOn("/SelectButton")["ok"]);
      json nfts = Send({{"cmd", "nfts"}});
      ASSERT_EQ(nfts["selected"], mint);
      ASSERT_EQ(nfts["page"], 1) << "a selection goes to the game's page";
      // Back to the wallet page with a swipe to the right.
      ASSERT_TRUE(Send({{"cmd", "drag"}, {"from", {60, 600}}, {"to", {330, 600}}, {"seconds", 0.2}})["ok"]);
      Send({{"cmd", "advance"}, {"seconds", 0.35}});
      ASSERT_EQ(Send({{"cmd", "nfts"}})["page"], 0);
    }
  }
  EXPECT_EQ(cards, Send({{"cmd", "nfts"}})["mints"].size()) << "every NFT the service holds has its card";
  EXPECT_GE(cards, 40u);
}

TEST_F(ScrollingRoadTest, ATapThatMovesLessThanTheThresholdIsATapAndAFlingRunsOnToTheEnd) {
  const std::string list = "NftItemListView";
  std::vector<std::string> mints = Cards(list);
  ASSERT_GE(mints.size(), 20u);
  Rect port = RectOf(Find(Dump(), "/" + list + "Viewport"));
  Rect card = RectOf(Find(Dump(), "/NftItem:" + mints[1]));

  // 6 pixels on this window is about 11 canvas units, under the 18 of the threshold.
  ASSERT_TRUE(Drag(card.CenterX(), card.CenterY(), card.CenterX() + 4, card.CenterY() - 4.5f, 0.1, 0)["ok"]);
  EXPECT_TRUE(Find(Dump(), "/NftContextMenuRoot").contains("rect")) << "the menu opened";
  ASSERT_TRUE(TapOn("/CloseButton")["ok"]);
  EXPECT_EQ(Find(Dump(), "/" + list + "Viewport")["scroll"]["offset"], 0.0) << "and nothing scrolled";

  // A quick upward flick: the list goes on moving after the finger has left it.
  ASSERT_TRUE(Send({{"cmd", "drag"},
                    {"from", {port.CenterX(), port.y + port.h * 0.7f}},
                    {"to", {port.CenterX(), port.y + port.h * 0.3f}},
                    {"seconds", 0.08}})["ok"]);
  float released = Find(Dump(), "/" + list + "Viewport")["scroll"]["offset"];
  Send({{"cmd", "advance"}, {"seconds", 0.3}});
  json after = Find(Dump(), "/" + list + "Viewport")["scroll"];
  EXPECT_GT(after["offset"].get<float>(), released + 50) << "momentum";

  // Flick after flick: it ends at the bottom and stays there.
  for (int i = 0; i < 8; ++i)
    Send({{"cmd", "drag"},
          {"from", {port.CenterX(), port.y + port.h * 0.8f}},
          {"to", {port.CenterX(), port.y + port.h * 0.2f}},
          {"seconds", 0.06}});
  Send({{"cmd", "advance"}, {"seconds", 3}});
  json end = Find(Dump(), "/" + list + "Viewport")["scroll"];
  EXPECT_FLOAT_EQ(end["offset"].get<float>(), end["max"].get<float>());
  Send({{"cmd", "advance"}, {"seconds", 1}});
  EXPECT_FLOAT_EQ(Find(Dump(), "/" + list + "Viewport")["scroll"]["offset"].get<float>(), end["max"].get<float>());
  // The wheel brings it back to the top in steps.
  for (int i = 0; i < 60; ++i) Send({{"cmd", "wheel"}, {"at", {port.CenterX(), port.CenterY()}}, {"dy", 3}});
  EXPECT_EQ(Find(Dump(), "/" + list + "Viewport")["scroll"]["offset"], 0.0);
}

TEST_F(ScrollingRoadTest, APressInsideTheWalletPanelNeverReachesTheFarmButtonBelowIt) {
  Send({{"cmd", "advance"}, {"seconds", 6}});  // the login's notices go
  json refresh = Find(Dump(), "/RefreshFarmButton");
  ASSERT_TRUE(refresh.contains("rect"));
  Rect r = RectOf(refresh);
  ASSERT_TRUE(TapOn("/WalletButton")["ok"]);
  json panel = Find(Dump(), "/WalletPanel");
  ASSERT_TRUE(panel.contains("rect"));
  // A point of the farm button that the open panel covers.
  const Rect p = RectOf(panel);
  const float top = std::max(r.y, p.y), bottom = std::min(r.y + r.h, p.y + p.h);
  const float left = std::max(r.x, p.x), right = std::min(r.x + r.w, p.x + p.w);
  ASSERT_LT(top, bottom) << "the panel covers part of the farm button";
  ASSERT_LT(left, right);
  const float px = (left + right) / 2, py = (top + bottom) / 2;

  json tapped = Tap(px, py);
  EXPECT_EQ(tapped["hit"].get<std::string>().find("RefreshFarmButton"), std::string::npos) << tapped;
  // The first refresh of a new wallet makes its farmer account first, and says so in the log.
  EXPECT_FALSE(Send({{"cmd", "wait"}, {"until", {{"log", "farmer account"}}}, {"timeout", 3}})["ok"])
      << "nothing was sent";
  EXPECT_TRUE(Find(Dump(), "/WalletPanel").contains("rect")) << "a press inside keeps the panel open";

  // A press on the dimmed backdrop closes the panel; then the same point is the farm button again.
  ASSERT_TRUE(Tap(10, 420)["ok"]);
  EXPECT_FALSE(Find(Dump(), "/WalletPanel").contains("rect"));
  tapped = Tap(px, py);
  EXPECT_NE(tapped["hit"].get<std::string>().find("RefreshFarmButton"), std::string::npos) << tapped;
  EXPECT_TRUE(Send({{"cmd", "wait"}, {"until", {{"log", "farmer account"}}}, {"timeout", 10}})["ok"]);
  EXPECT_TRUE(Send({{"cmd", "wait"}, {"until", {{"notice", "Farm refreshed"}}}, {"timeout", 20}})["ok"]);
}

// The same button, drawn while it is not interactable and while it is.
TEST_F(ScrollingRoadTest, ADisabledButtonIsDrawnDifferently) {
  auto shot = [&](const std::string& name) {
    auto path = dataDir / name;
    EXPECT_TRUE(Send({{"cmd", "screenshot"}, {"path", path.string()}})["ok"]);
    std::ifstream file(path, std::ios::binary);
    core::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto picture = engine::ImageCodec::Decode(bytes);
    EXPECT_TRUE(picture);
    return picture ? *picture : nullptr;
  };
  Send({{"cmd", "advance"}, {"seconds", 6}});
  json button = Find(Dump(), "/GetNFtsDataButton");
  ASSERT_TRUE(button["interactable"]);
  auto enabled = shot("enabled.png");
  // Loading afresh turns both load buttons off until the load has ended.
  ASSERT_TRUE(TapOn("/GetNFtsNotCachedButton")["ok"]);
  ASSERT_FALSE(Find(Dump(), "/GetNFtsDataButton")["interactable"]);
  auto disabled = shot("disabled.png");
  ASSERT_TRUE(enabled && disabled);
  Rect r = RectOf(button);
  long differing = 0, total = 0;
  for (int y = static_cast<int>(r.y) + 2; y < static_cast<int>(r.y + r.h) - 2; ++y)
    for (int x = static_cast<int>(r.x) + 2; x < static_cast<int>(r.x + r.w) - 2; ++x) {
      std::size_t i =
          (static_cast<std::size_t>(y) * static_cast<std::size_t>(enabled->Width()) + static_cast<std::size_t>(x)) * 4;
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(enabled->Pixels()[i + c] - disabled->Pixels()[i + c]);
      differing += d > 30;
      ++total;
    }
  EXPECT_GT(differing, total / 2) << "most of the button looks different when it is off";
}

}  // namespace
}  // namespace vantry::app
