/*
 * Checks the power level of single NFTs and the widget that shows the total, in a scene without a
 * node. NFTs are built by hand and put straight into the service's list; the widget recomputes its
 * text when an arrival message is raised.
 */
#include <gtest/gtest.h>

#include "../support/SceneRunner.h"
#include "engine/Widgets.h"
#include "nft/NftPowerLevelService.h"
#include "nft/NftService.h"

namespace vantry {
namespace {

// Without a document the json field stays unset, which differs from a document with no attributes.
std::shared_ptr<VantryNft> Nft(bool special, std::vector<std::string> values, bool withDocument = true) {
  auto nft = std::make_shared<VantryNft>();
  nft->MetaplexData.authority = special ? NftService::GlimmetNftMintAuthority : "SomebodyElse";
  if (withDocument) {
    NftJson doc;
    for (auto& v : values) doc.attributes.push_back({"trait", v});
    nft->MetaplexData.data.json = doc;
  }
  return nft;
}

class NftPowerLevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    nfts = &runner.scene.CreateObject("NftService").AddComponent<NftService>();
    power = &runner.scene.CreateObject("NftPowerLevelService").AddComponent<NftPowerLevelService>();
    auto& widget = runner.scene.CreateObject("PowerLevelWidget");
    text = &widget.AddComponent<engine::Text>();
    // Set before Start, so a widget that wrote its text on starting would be caught too.
    text->text = "untouched";
    widget.AddComponent<PowerLevelWidget>().TotalPowerLevelText = text;
    runner.Start();
  }
  testing::SceneRunner runner;
  NftService* nfts = nullptr;
  NftPowerLevelService* power = nullptr;
  engine::Text* text = nullptr;
};

TEST_F(NftPowerLevelTest, PowerOfOneNft) {
  struct Case {
    std::shared_ptr<VantryNft> nft;
    std::int32_t power;
  };
  // A foreign authority gives 1 despite its trait; the game's own gives 5 with or without a
  // document. Traits that match no exact spelling still raise 5 to 11.
  const Case cases[] = {
      {Nft(true, {"RabbitKing", "Beer", "Sparkles"}), 10013},
      {Nft(false, {"RabbitKing"}), 1},
      {Nft(true, {}), 5},
      {Nft(true, {}, false), 5},
      {Nft(true, {"beer", "Beer "}), 11},
      {Nft(true, {"EvilOtter", "Sharingan", "none"}), 806},
  };
  for (const Case& c : cases) EXPECT_EQ(power->GetPowerLevelFromNft(*c.nft), c.power);
}

TEST_F(NftPowerLevelTest, WidgetShowsTheTotalWhenAnNftArrives) {
  EXPECT_EQ(power->GetTotalPowerLevel(), 0.0f);
  for (auto& n : {Nft(false, {}), Nft(false, {}), Nft(false, {}), Nft(true, {"none"})}) nfts->MetaPlexNFts.push_back(n);
  EXPECT_EQ(text->text, "untouched") << "nothing changes until an NFT arrives";
  runner.router->RaiseMessage(NftArrivedMessage(nfts->MetaPlexNFts.back()));
  // Three foreign NFTs at 1 and one at 6 make 9, shown without decimals though the total is a
  // float.
  EXPECT_EQ(text->text, "9");
}

}  // namespace
}  // namespace vantry
