// The game-over screen's fill-in, its staging and its submit button, with the NFT and highscore services
// in the scene, joined to it by the service links, and nobody logged in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../game/GameTestScene.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "engine/Widgets.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/GameSaver.h"
#include "game/XpWidget.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/Messages.h"
#include "shell/NftItemView.h"
#include "shell/ServiceLinks.h"

namespace vantry {
namespace {

using engine::GameObject;

class GameOverScreenTest : public testing::GameTestScene {
 protected:
  void SetUp() override {
    GameTestScene::SetUp();
    engine::Application::Preferences().DeleteAll();
    scene.BeginBatch();
    nfts = &scene.CreateObject("NftService").AddComponent<NftService>();
    highscores = &scene.CreateObject("HighscoreService").AddComponent<HighscoreService>();
    mode = &scene.CreateObject("GameMode").AddComponent<GameMode>();
    GameObject& screen = scene.CreateObject("GameOverScreen");
    over = &screen.AddComponent<GameOverScreen>();
    over->gameMode = mode;
    over->scoreText = &scene.CreateObject("Score", &screen).AddComponent<engine::Text>();
    over->highScoreText = &scene.CreateObject("Best", &screen).AddComponent<engine::Text>();
    over->chainBestText = &scene.CreateObject("ChainBest", &screen).AddComponent<engine::Text>();
    over->newChainHud = &scene.CreateObject("NewChainHud", &screen);
    saver = &scene.CreateObject("GameSaver").AddComponent<GameSaver>();
    over->gameSaver = saver;
    mode->gameSaver = saver;
    over->costText = &scene.CreateObject("Cost", &screen).AddComponent<engine::Text>();
    over->newHud = &scene.CreateObject("NewHud", &screen);
    GameObject& title = scene.CreateObject("Title", &screen);
    over->gameOverContainer = &title.AddComponent<engine::CanvasGroup>();
    GameObject& stats = scene.CreateObject("Stats", &screen);
    over->statsContainer = &stats.AddComponent<engine::CanvasGroup>();
    over->submitHighscoreButton = &scene.CreateObject("Submit", &stats).AddComponent<engine::Button>();
    GameObject& card = scene.CreateObject("Card", &stats);
    cardScore = &scene.CreateObject("PowerLevel", &card).AddComponent<engine::Text>();
    card.AddComponent<NftItemView>().PowerLevel = cardScore;
    over->nftCard = &card;
    ServiceLinks::Connect();
    scene.EndBatch();
    Frame();
  }
  // An NFT that has arrived (so it has an entry) and is selected.
  HighscoreEntry& SelectAnNft() {
    NftMetadata metadata;
    metadata.mint = "ScoreMint1111111111111111111111111111111111";
    auto nft = std::make_shared<VantryNft>(std::move(metadata));
    nft->TokenAccount = chain::TokenAccount{};
    nft->TokenAccount->PublicKey = "the token account";
    router->RaiseMessage(NftArrivedMessage(nft));
    nfts->SelectNft(nft);
    HighscoreEntry* entry = highscores->GetHighscoreForPubkey(nft->MetaplexData.mint);
    EXPECT_NE(entry, nullptr);
    return *entry;
  }
  void Score(int points) {
    for (int i = 0; i < points; ++i) mode->IncrementScore();
  }
  void Show() {
    over->Object().SetActive(false);
    over->Object().SetActive(true);
  }

  NftService* nfts = nullptr;
  HighscoreService* highscores = nullptr;
  GameMode* mode = nullptr;
  GameOverScreen* over = nullptr;
  GameSaver* saver = nullptr;
  engine::Text* cardScore = nullptr;  // the NFT card's score line
};

// The two bests side by side: the one on this device and the NFT's on chain, each with its own badge.
TEST_F(GameOverScreenTest, FillsInBothBestsTheirBadgesCostAndSubmitFromTheSelectedNftsEntry) {
  struct Case {
    const char* what;
    bool selected, loaded;
    std::uint32_t chain;
    int local, score;
    const char *best, *chainText, *cost;
    bool badge, chainBadge, submit;
    bool compressed = false;
  } cases[] = {
      {"no NFT, no entry", false, false, 0, 0, 3, "3", "-", "0.00191 sol", true, false, false},
      {"entry not read yet", true, false, 0, 5, 3, "5", "-", "0.00191 sol", false, false, false},
      {"same as both", true, true, 5, 5, 5, "5", "5", "0.001 sol", false, false, false},
      {"beats the chain only", true, true, 5, 38, 7, "38", "5", "0.001 sol", false, true, true},
      {"compressed, beats the chain", true, true, 5, 38, 7, "38", "5", "0.001 sol", false, true, false, true},
      {"beats the local best only", true, true, 20, 10, 15, "15", "20", "0.001 sol", true, false, false},
      {"beats neither", true, true, 20, 10, 8, "10", "20", "0.001 sol", false, false, false},
      {"first score of a read entry", true, true, 0, 0, 1, "1", "0", "0.00191 sol", true, true, true},
      {"nothing scored", true, true, 0, 0, 0, "0", "0", "0.00191 sol", false, false, false},
  };
  int xp = 0;
  HighscoreEntry* entry = nullptr;
  std::vector<std::string> notices;
  router->AddHandler(
      Handler<ShowBlimpMessage>::From([&](const ShowBlimpMessage& m) { notices.push_back(m.BlimpText); }));
  for (const Case& c : cases) {
    if (c.selected && !entry) entry = &SelectAnNft();
    if (auto selected = GameLinks::Main().Selected()) selected->Compressed = c.compressed;
    if (entry) {
      entry->AccountLoaded = c.loaded;
      entry->Highscore = c.chain;
    }
    engine::Application::Preferences().SetInt(GameSaver::HighestScoreKey, c.local);
    saver->LoadGame();
    mode->RestartGame();
    Score(c.score);
    ASSERT_EQ(mode->Score(), c.score);
    Show();
    xp += c.score;
    EXPECT_EQ(over->scoreText->text, std::to_string(c.score)) << c.what;
    EXPECT_EQ(over->highScoreText->text, c.best) << c.what;
    EXPECT_EQ(over->chainBestText->text, c.chainText) << c.what;
    EXPECT_EQ(over->costText->text, c.cost) << c.what;
    EXPECT_EQ(over->newHud->ActiveSelf(), c.badge) << c.what;
    EXPECT_EQ(over->newChainHud->ActiveSelf(), c.chainBadge) << c.what;
    EXPECT_EQ(over->submitHighscoreButton->interactable, c.submit) << c.what;
    EXPECT_EQ(std::count(notices.begin(), notices.end(), VantryNft::CompressedNotScorable), c.compressed ? 1 : 0)
        << c.what << ": a compressed NFT's dimmed Submit is explained";
    notices.clear();
    EXPECT_EQ(over->nftCard->ActiveSelf(), c.selected) << c.what;
    if (c.selected) {
      EXPECT_EQ(cardScore->text, "Score: " + std::to_string(c.chain)) << c.what << ": the card is filled";
    }
    EXPECT_EQ(engine::Application::Preferences().GetInt(XpWidget::XpPreferenceKey, -1), xp)
        << c.what << ": every appearance adds its score";
  }
  // A better score to submit: as the submission fails (nobody is logged in), the button is on again, so
  // the run can be sent again. (The end-to-end road shows it off while a submission runs.)
  entry->Highscore = 1;
  Score(3);
  Show();
  Frames(130);  // until the results panel takes input
  ASSERT_TRUE(over->submitHighscoreButton->interactable);
  ASSERT_TRUE(over->submitHighscoreButton->Press());
  Frames(5);
  EXPECT_TRUE(over->submitHighscoreButton->interactable) << "a failed submission can be tried again";
}

TEST_F(GameOverScreenTest, TitleThenResultsComeInOneAfterTheOther) {
  Show();
  engine::CanvasGroup& title = *over->gameOverContainer;
  engine::CanvasGroup& stats = *over->statsContainer;
  EXPECT_EQ(title.alpha, 0);
  EXPECT_FALSE(stats.blocksRaycasts);
  Frames(30);  // 0.5 s: the title is full size and half opaque, not yet clickable
  EXPECT_NEAR(title.Object().transform.localScale.x, 1, 1e-3);
  EXPECT_NEAR(title.alpha, 0.5f, 0.05f);
  EXPECT_FALSE(title.blocksRaycasts);
  EXPECT_EQ(stats.alpha, 0);
  Frames(32);  // just past 1 s: the title is done, the results have begun
  EXPECT_TRUE(title.blocksRaycasts);
  EXPECT_GT(stats.alpha, 0);
  EXPECT_FALSE(stats.blocksRaycasts);
  Frames(64);  // just past 2 s (a routine sees a tween end on the next frame)
  EXPECT_TRUE(stats.blocksRaycasts);
  EXPECT_TRUE(stats.interactable);
  EXPECT_EQ(stats.alpha, 1);
}

TEST_F(GameOverScreenTest, SelectingAnNftOnceTheScreenHasBeenShownRestartsTheGame) {
  Score(4);
  router->RaiseMessage(NftSelectedMessage(nullptr));
  Frame();
  EXPECT_EQ(mode->Score(), 4) << "before the first game over the screen has not subscribed";
  Show();
  Frame();  // its first frame: it subscribes
  router->RaiseMessage(NftSelectedMessage(nullptr));
  Frame();
  EXPECT_EQ(mode->Score(), 0) << "the restart ran on the game mode";
}

}  // namespace
}  // namespace vantry
