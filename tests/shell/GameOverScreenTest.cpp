// The game-over screen's fill-in, its staging and its submit button, with the NFT and highscore services
// in the scene, joined to it by the service links, and nobody logged in.
#include <gtest/gtest.h>

#include "../game/GameTestScene.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "engine/Widgets.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/XpWidget.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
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
  engine::Text* cardScore = nullptr;  // the NFT card's score line
};

TEST_F(GameOverScreenTest, FillsInBestCostBadgeAndSubmitFromTheSelectedNftsEntry) {
  struct Case {
    const char* what;
    bool selected, loaded;
    std::uint32_t highscore;
    int score;
    const char* best;
    const char* cost;
    bool badge, submit;
  } cases[] = {
      {"no NFT, no entry", false, false, 0, 3, "3", "0.00191 sol", true, false},
      {"entry not read yet", true, false, 0, 3, "3", "0.00191 sol", true, false},
      {"same as the highscore", true, true, 5, 5, "5", "0.001 sol", false, false},
      {"better than the highscore", true, true, 5, 7, "7", "0.001 sol", true, true},
      {"first score of a read entry", true, true, 0, 1, "1", "0.00191 sol", true, true},
      {"nothing scored", true, true, 0, 0, "0", "0.00191 sol", false, false},
  };
  int xp = 0;
  HighscoreEntry* entry = nullptr;
  for (const Case& c : cases) {
    if (c.selected && !entry) entry = &SelectAnNft();
    if (entry) {
      entry->AccountLoaded = c.loaded;
      entry->Highscore = c.highscore;
    }
    mode->RestartGame();
    Score(c.score);
    ASSERT_EQ(mode->Score(), c.score);
    Show();
    xp += c.score;
    EXPECT_EQ(over->scoreText->text, std::to_string(c.score)) << c.what;
    EXPECT_EQ(over->highScoreText->text, c.best) << c.what;
    EXPECT_EQ(over->costText->text, c.cost) << c.what;
    EXPECT_EQ(over->newHud->ActiveSelf(), c.badge) << c.what;
    EXPECT_EQ(over->submitHighscoreButton->interactable, c.submit) << c.what;
    EXPECT_EQ(over->nftCard->ActiveSelf(), c.selected) << c.what;
    if (c.selected) {
      EXPECT_EQ(cardScore->text, "Score: " + std::to_string(c.highscore)) << c.what << ": the card is filled";
    }
    EXPECT_EQ(engine::Application::Preferences().GetInt(XpWidget::XpPreferenceKey, -1), xp)
        << c.what << ": every appearance adds its score";
  }
  // The last case left a better score to submit? Take one that has: the button goes off on the click and
  // stays off when the submission fails (nobody is logged in).
  entry->Highscore = 1;
  Score(3);
  Show();
  Frames(130);  // until the results panel takes input
  ASSERT_TRUE(over->submitHighscoreButton->Press());
  Frames(5);
  EXPECT_FALSE(over->submitHighscoreButton->interactable);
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
