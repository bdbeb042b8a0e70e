// The game mode and its screens: the phases, scoring, the local best, pause, restart, the fade, the
// screen switch and the camera rig's backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "GameTestScene.h"
#include "core/DiskStorage.h"
#include "engine/Application.h"
#include "engine/PreferenceStore.h"
#include "engine/Sprite.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "game/EndlessPipeGenerator.h"
#include "game/FadeScreen.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/GameSaver.h"
#include "game/InGameHudScreen.h"
#include "game/PauseScreen.h"
#include "game/Pipe.h"
#include "game/PipeGroupDestroyer.h"
#include "game/PipeGroupSpawner.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"
#include "game/PlayerFollow.h"
#include "game/PlayerInputs.h"
#include "game/ScreenController.h"
#include "game/StartScreen.h"
#include "game/WaitingScreen.h"
#include "nft/VantryNft.h"
#include "services/Messages.h"

namespace vantry {
namespace {

using engine::GameObject;
using engine::Scene;

// Wires a whole game by hand: screens, fade, player, course, saver and mode. Build is separate
// from SetUp so that a test can first set preferences or links that the game should find when it
// starts.
class GameModeTest : public testing::GameTestScene {
 protected:
  void SetUp() override {
    GameTestScene::SetUp();
    // The links are one object for the whole process, so they are emptied before and after each
    // test to keep one test's selection out of the next.
    GameLinks::Main() = GameLinks{};
    // Static, so that it outlives each fixture: the application-wide preferences are opened on it.
    static core::DiskStorage temp(std::filesystem::temp_directory_path());
    prefs = temp.Root() / ("vantry-gamemode-" + std::to_string(::getpid()) + ".json");
    // The old file has to go before Open, otherwise a best score left on disk would be loaded.
    std::filesystem::remove(prefs);
    engine::Application::Preferences().Open(temp, prefs.filename().string());
    // Records each announced score in order, so tests can check when a score is announced as well
    // as its value.
    router->AddHandler(
        Handler<ScoreChangedMessage>::From([this](const ScoreChangedMessage& m) { scores.push_back(m.NewScore); }));
  }
  void TearDown() override {
    GameTestScene::TearDown();
    GameLinks::Main() = GameLinks{};
    std::filesystem::remove(prefs);
  }
  GameObject& ScreenObject(const std::string& name) { return scene.CreateObject(name, ui); }

  void Build() {
    scene.BeginBatch();
    ui = &scene.CreateObject("Screens");
    start = &ScreenObject("StartScreen").AddComponent<StartScreen>();
    waiting = &ScreenObject("WaitingScreen").AddComponent<WaitingScreen>();
    // One second. The tests count it in frames: still waiting after 59, running after 61.
    waiting->timeToWait = 1;
    hud = &ScreenObject("InGameHudScreen").AddComponent<InGameHudScreen>();
    pause = &ScreenObject("PauseScreen").AddComponent<PauseScreen>();
    over = &ScreenObject("GameOverScreen").AddComponent<GameOverScreen>();
    GameObject& fadeObject = ScreenObject("Fade");
    fadeImage = &fadeObject.AddComponent<engine::Image>();
    // Starts switched off, so a test that finds it enabled knows that a fade did it.
    fadeImage->enabled = false;
    fade = &fadeObject.AddComponent<FadeScreen>();
    fade->fadeImage = fadeImage;
    screens = &ui->AddComponent<ScreenController>();
    screens->screens = {&start->Object(), &waiting->Object(), &hud->Object(), &pause->Object(), &over->Object()};

    GameObject& p = scene.CreateObject("Player");
    auto& inputs = p.AddComponent<PlayerInputs>();
    player = &p.AddComponent<PlayerController>();
    player->input = &inputs;
    sprite = &p.AddComponent<engine::SpriteRenderer>();
    player->spriteRenderer = sprite;
    death = &p.AddComponent<PlayerDeathController>();
    death->playerController = player;
    death->playerInputs = &inputs;

    GameObject& course = scene.CreateObject("Course");
    auto& spawner = course.AddComponent<PipeGroupSpawner>();
    // Both sides share this bare pipe without an anchor, because these tests look at how many
    // pairs exist and not at where their gaps are.
    engine::Template pipe = [](Scene& s, GameObject* parent) -> GameObject& {
      GameObject& o = s.CreateObject("Pipe", parent);
      o.AddComponent<Pipe>();
      return o;
    };
    spawner.pipeBottomTemplate = spawner.pipeTopTemplate = pipe;
    auto& destroyer = course.AddComponent<PipeGroupDestroyer>();
    destroyer.player = &p;
    generator = &course.AddComponent<EndlessPipeGenerator>();
    generator->spawner = &spawner;
    generator->destroyer = &destroyer;

    GameObject& conductor = scene.CreateObject("GameMode");
    saver = &conductor.AddComponent<GameSaver>();
    mode = &conductor.AddComponent<GameMode>();
    mode->playerController = player;
    mode->playerDeathController = death;
    mode->pipeGenerator = generator;
    mode->screenController = screens;
    mode->gameSaver = saver;
    mode->fadeScreen = fade;
    mode->gameRunningParameters.ForwardSpeed = 2;
    mode->gameRunningParameters.FlapSpeed = 4;
    // The mode and the death controller point at each other, so this link can only be set once
    // both exist.
    death->gameMode = mode;
    start->gameMode = waiting->gameMode = hud->gameMode = pause->gameMode = over->gameMode = mode;
    scene.EndBatch();
    // One frame has already run when Build returns; the tests count their own frames from there.
    Frame();
  }
  // Gives an empty name when there is no current screen or it is switched off, so a matching name
  // also proves that the screen is active.
  std::string Current() const {
    return screens->currentScreen && screens->currentScreen->ActiveSelf() ? screens->currentScreen->Name() : "";
  }
  // One frame more than the sixty of the wait, so the run has begun when this returns. Time must
  // not be paused, or the wait would not pass.
  void RunToRunning() {
    mode->StartWaiting();
    Frames(61);
  }
  // Reads the file itself and not the store, so it shows only what was flushed. A missing file
  // gives an empty text.
  std::string PrefsFile() const {
    std::ifstream in(prefs);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path prefs;
  std::vector<std::int32_t> scores;
  GameObject* ui = nullptr;
  StartScreen* start = nullptr;
  WaitingScreen* waiting = nullptr;
  InGameHudScreen* hud = nullptr;
  PauseScreen* pause = nullptr;
  GameOverScreen* over = nullptr;
  engine::Image* fadeImage = nullptr;
  FadeScreen* fade = nullptr;
  ScreenController* screens = nullptr;
  PlayerController* player = nullptr;
  engine::SpriteRenderer* sprite = nullptr;
  PlayerDeathController* death = nullptr;
  EndlessPipeGenerator* generator = nullptr;
  GameSaver* saver = nullptr;
  GameMode* mode = nullptr;
};

TEST_F(GameModeTest, TheSceneEmergesFromBlackOnTheStartScreenThenWaitsAndRuns) {
  Build();
  EXPECT_EQ(Current(), "StartScreen");
  EXPECT_FALSE(player->enabled);
  EXPECT_TRUE(fadeImage->enabled) << "fading out of black over 0.05 s";
  EXPECT_GT(fadeImage->color.a, 0);
  // Three frames of a sixtieth cover the 0.05 seconds of the fade.
  Frames(3);
  EXPECT_FALSE(fadeImage->enabled);

  mode->StartWaiting();
  EXPECT_EQ(Current(), "WaitingScreen");
  Frames(59);
  EXPECT_FALSE(player->enabled) << "the wait is one second";
  Frames(2);
  EXPECT_EQ(Current(), "InGameHudScreen");
  EXPECT_TRUE(player->enabled);
  // Compares addresses: the controller must point at the mode's own running parameters, which is
  // how later tests tell them from the game-over ones.
  EXPECT_EQ(player->MovementParameters, &mode->gameRunningParameters);
  // Build sets no pair counts, so the three come from the generator's defaults.
  EXPECT_EQ(generator->PipeList().size(), 3u);
  EXPECT_EQ(scores, (std::vector<std::int32_t>{0})) << "a run starts by announcing 0";
}

TEST_F(GameModeTest, EachGapAddsOneOrTwoWithASpecialCollectionNft) {
  struct Case {
    bool selected, special;
    int perGap;
  };
  for (const Case& c : {Case{false, false, 1}, Case{true, false, 1}, Case{true, true, 2}}) {
    // Each case begins with a new setup, which also empties the links; they must therefore be set
    // after this call and before Build. The recorded scores are not cleared, so only the last one
    // is compared.
    SetUp();
    auto nft = std::make_shared<VantryNft>();
    if (c.selected) GameLinks::Main().SelectedNft = [nft] { return nft; };
    GameLinks::Main().IsGlimmetNft = [c](const VantryNft&) { return c.special; };
    Build();
    RunToRunning();
    mode->IncrementScore();
    mode->IncrementScore();
    // Two gaps give 2, 2 and 4: a selected NFT alone does not raise the step, it must also be
    // special.
    EXPECT_EQ(mode->Score(), 2 * c.perGap);
    EXPECT_EQ(scores.back(), 2 * c.perGap);
  }
}

TEST_F(GameModeTest, TheLocalBestIsWrittenAndFlushedOnlyWhenStrictlyBeaten) {
  // Set in memory without saving, so that a file on disk can only come from the game itself.
  engine::Application::Preferences().SetInt(GameSaver::HighestScoreKey, 2);
  Build();
  RunToRunning();
  mode->IncrementScore();
  mode->IncrementScore();
  death->Die();
  EXPECT_EQ(Current(), "GameOverScreen");
  EXPECT_FALSE(std::filesystem::exists(prefs)) << "an equal score writes nothing";
  // Ten frames let both fades of the restart finish. The score starts from 0 again, so three gaps
  // make 3, which beats the 2 already stored.
  mode->StartRoutine(mode->RestartGameRoutine());
  Frames(10);
  RunToRunning();
  for (int i = 0; i < 3; ++i) mode->IncrementScore();
  death->Die();
  EXPECT_EQ(engine::Application::Preferences().GetInt(GameSaver::HighestScoreKey), 3);
  std::string file = PrefsFile();
  // Spaces are dropped so that the search does not depend on how the JSON is laid out.
  file.erase(std::remove(file.begin(), file.end(), ' '), file.end());
  EXPECT_NE(file.find("\"HighestScore\":3"), std::string::npos) << "flushed at once: " << file;
}

TEST_F(GameModeTest, PauseHoldsMotionTheStartWaitAndFadesAndResumeContinues) {
  Build();
  mode->StartWaiting();
  Frames(30);
  mode->PauseGame();
  EXPECT_EQ(Current(), "PauseScreen");
  // Five seconds' worth of frames, far more than the half second still to wait, so a wait that
  // ignored the pause would have ended.
  Frames(300);
  EXPECT_FALSE(player->enabled) << "the pending start holds";
  mode->ResumeGame();
  // 30 frames before the pause and 31 after it make 61: the wait continues where it stopped and
  // does not begin again.
  Frames(31);
  EXPECT_TRUE(player->enabled);
  float x = player->Object().WorldPosition().x;
  mode->PauseGame();
  Frames(60);
  EXPECT_EQ(player->Object().WorldPosition().x, x);
  mode->ResumeGame();
  Frame();
  EXPECT_GT(player->Object().WorldPosition().x, x);

  mode->StartRoutine(mode->RestartGameRoutine());
  Frame();
  mode->PauseGame();
  float alpha = fadeImage->color.a;
  Frames(60);
  EXPECT_EQ(fadeImage->color.a, alpha) << "a fade stands still while paused";
  EXPECT_NE(Current(), "StartScreen");
  // Time is released directly and not through ResumeGame, so the restart routine alone decides
  // which screen comes up.
  engine::Time::SetTimeScale(1);
  Frames(10);
  EXPECT_EQ(Current(), "StartScreen");
  EXPECT_FALSE(fadeImage->enabled);
}

TEST_F(GameModeTest, LosingTheFocusPausesARunOnlyAndARunThatStartsUnseenStartsPaused) {
  Build();
  engine::Application::SetWindowFocused(false);
  engine::Application::SetWindowFocused(true);
  EXPECT_EQ(Current(), "StartScreen") << "nothing to pause before a run";

  mode->StartWaiting();
  Frames(61);
  ASSERT_EQ(Current(), "InGameHudScreen");
  engine::Application::SetPageVisible(false);  // the browser's page went to the background
  EXPECT_EQ(Current(), "PauseScreen");
  EXPECT_EQ(engine::Time::TimeScale(), 0);
  engine::Application::SetPageVisible(true);
  EXPECT_EQ(Current(), "PauseScreen") << "coming back does not resume by itself";
  // Time has to run again before the restart, because its fades stand still while paused.
  mode->ResumeGame();

  mode->StartRoutine(mode->RestartGameRoutine());
  Frames(10);
  mode->StartWaiting();
  // Half of the wait has passed when the focus goes. Waiting is not yet a run, so no pause screen
  // appears and the wait goes on; 31 more frames complete it, and the new run is paused at once.
  Frames(30);
  engine::Application::SetWindowFocused(false);
  EXPECT_EQ(Current(), "WaitingScreen");
  Frames(31);
  EXPECT_EQ(Current(), "PauseScreen") << "the run began while the window was hidden";
  // The focus is state of the whole application, so it is given back for the tests that follow.
  engine::Application::SetWindowFocused(true);
}

TEST_F(GameModeTest, RestartCoversResetsEverythingAndAnnouncesZeroBeforeUncovering) {
  Build();
  RunToRunning();
  mode->IncrementScore();
  Frames(30);
  death->Die();
  // Forgets the run's own announcements, leaving only what the restart sends.
  scores.clear();
  mode->StartRoutine(mode->RestartGameRoutine());
  // Steps frame by frame and stops at the first announcement, to look at the moment between
  // covering and uncovering. The limit of ten ends the loop if no announcement comes, and the next
  // check then fails.
  for (int i = 0; i < 10 && scores.empty(); ++i) Frame();
  EXPECT_EQ(scores, (std::vector<std::int32_t>{0}));
  EXPECT_TRUE(fadeImage->enabled) << "the fade-out is still running";
  Frames(5);
  EXPECT_EQ(Current(), "StartScreen");
  EXPECT_EQ(mode->Score(), 0);
  EXPECT_TRUE(generator->PipeList().empty());
  EXPECT_EQ(player->Object().WorldPosition(), (engine::Vec2{0, 0}));
  EXPECT_FALSE(death->PlayerIsDead());
  EXPECT_TRUE(player->enabled) << "the restart leaves the controller as the run left it";
  // Dying switched to the game-over parameters and the restart does not switch back; the next run
  // sets the running ones.
  EXPECT_EQ(player->MovementParameters, &mode->gameOverParameters);
}

TEST_F(GameModeTest, ALogOutDropsTheRunInEveryPhaseSoTheNextWalletStartsAfresh) {
  struct Phase {
    const char* name;
    std::function<void()> reach;
  };
  // Each entry brings the same game into one phase. The scene is built once, so each phase also
  // starts from what the log-out before it left behind.
  const std::vector<Phase> phases = {
      {"waiting", [this] { mode->StartWaiting(), Frames(30); }},
      {"running", [this] { RunToRunning(), mode->IncrementScore(); }},
      {"paused", [this] { RunToRunning(), mode->IncrementScore(), mode->PauseGame(); }},
      {"game over", [this] { RunToRunning(), mode->IncrementScore(), death->Die(), Frames(5); }},
      {"restarting", [this] { RunToRunning(), death->Die(), mode->StartRoutine(mode->RestartGameRoutine()), Frame(); }},
  };
  Build();
  for (const Phase& phase : phases) {
    SCOPED_TRACE(phase.name);
    phase.reach();
    router->RaiseMessage(WalletLoggedOutMessage{});
    EXPECT_EQ(Current(), "StartScreen");
    EXPECT_EQ(mode->Score(), 0);
    EXPECT_EQ(engine::Time::TimeScale(), 1) << "no pause is left behind";
    // Two seconds, twice the wait, so a start routine that survived the log-out would have begun a
    // run by now.
    Frames(120);
    EXPECT_EQ(Current(), "StartScreen") << "no pending start fires afterwards";
    EXPECT_FALSE(player->enabled);
    EXPECT_EQ(player->Object().WorldPosition(), (engine::Vec2{0, 0}));
    EXPECT_TRUE(generator->PipeList().empty());
    EXPECT_FALSE(death->PlayerIsDead());
    EXPECT_FALSE(fadeImage->enabled) << "the fade ends uncovered";
  }
  RunToRunning();
  EXPECT_EQ(Current(), "InGameHudScreen") << "a new run starts as usual";
}

TEST_F(GameModeTest, SwitchingToTheCurrentWaitingScreenStartsASecondStartRoutine) {
  Build();
  // Compared as a difference, because other routines may already be running.
  std::size_t before = scene.RoutineCount();
  screens->ShowWaitingHud();
  // There is no guard for a screen that is already current: the second call starts another routine
  // beside the first.
  screens->ShowWaitingHud();
  EXPECT_EQ(scene.RoutineCount(), before + 2);
  EXPECT_EQ(Current(), "WaitingScreen");
}

TEST_F(GameModeTest, ASelectedNftDressesTheCharacterAtOnceInAnyPhase) {
  Build();
  RunToRunning();
  NftMetadata metadata;
  metadata.nftImage = NftImage{};
  metadata.nftImage->file = engine::Texture::Solid(64, 32, 1, 2, 3);
  auto nft = std::make_shared<VantryNft>(metadata);
  router->RaiseMessage(NftSelectedMessage(nft));
  EXPECT_EQ(sprite->texture, metadata.nftImage->file);
  // At 100 pixels per unit the 64 by 32 picture measures 0.64 by 0.32 units.
  EXPECT_EQ(sprite->pixelsPerUnit, 100);
  EXPECT_EQ(sprite->WorldSize(), (engine::Vec2{0.64f, 0.32f}));
}

TEST_F(GameModeTest, TheStartScreenShowsWhichContentFitsTheSelection) {
  Build();
  scene.BeginBatch();
  GameObject& yes = scene.CreateObject("Yes", &start->Object());
  GameObject& no = scene.CreateObject("No", &start->Object());
  scene.EndBatch();
  start->NftSelectedRoot = &yes;
  start->NftUnselectedRoot = &no;
  // No selection link is set yet, so the end of loading has to show the unselected content.
  router->RaiseMessage(NftLoadingFinishedMessage{});
  EXPECT_FALSE(yes.ActiveSelf());
  EXPECT_TRUE(no.ActiveSelf());
  auto nft = std::make_shared<VantryNft>();
  // The link is in place before the message is raised, and both carry the same NFT, so the screen
  // finds one answer whichever it asks.
  GameLinks::Main().SelectedNft = [nft] { return nft; };
  router->RaiseMessage(NftSelectedMessage(nft));
  EXPECT_TRUE(yes.ActiveSelf());
  EXPECT_FALSE(no.ActiveSelf());
}

TEST_F(GameModeTest, FadesStartFromTheirOwnEndWhateverTheColoursAlpha) {
  Build();
  // Lets the opening fade finish first, since it works on the same image.
  Frames(5);
  fade->StartRoutine(fade->FadeIn(0.5f, {0.2f, 0.3f, 0.4f, 1}));
  EXPECT_TRUE(fadeImage->enabled);
  // No frame has passed: starting the routine already sets the first colour. The 1 passed as alpha
  // is replaced by 0, where a fade-in begins.
  EXPECT_EQ(fadeImage->color, (engine::Color{0.2f, 0.3f, 0.4f, 0}));
  // 40 frames are about 0.67 seconds, past the 0.5 of the fade, so alpha must rest at its end
  // value.
  Frames(40);
  EXPECT_FLOAT_EQ(fadeImage->color.a, 1);
  EXPECT_TRUE(fadeImage->enabled) << "a fade-in stays on";
  // The opposite case: alpha 0 is passed, yet a fade-out begins fully covered at 1.
  fade->StartRoutine(fade->FadeOut(0.5f, {0, 0, 0, 0}));
  EXPECT_FLOAT_EQ(fadeImage->color.a, 1);
  Frames(40);
  EXPECT_FALSE(fadeImage->enabled);
}

class PlayerFollowTest : public testing::GameTestScene {};

TEST_F(PlayerFollowTest, EveryScoreShowsExactlyOneBackground) {
  struct Case {
    int score, index;
  };
  // The cases sit on both sides of each border: 10, 25, 50 and 100 still belong to the lower
  // background. 5000 shows that the last one has no upper limit.
  for (const Case& c : {Case{0, 0}, Case{10, 0}, Case{11, 1}, Case{24, 1}, Case{25, 1}, Case{26, 2}, Case{50, 2},
                        Case{51, 3}, Case{100, 3}, Case{101, 4}, Case{5000, 4}})
    EXPECT_EQ(PlayerFollow::BackgroundIndexFor(c.score), c.index) << c.score;
}

TEST_F(PlayerFollowTest, WithoutAFollowedObjectTheRigStaysButStillSwitchesBackgrounds) {
  scene.BeginBatch();
  GameObject& rig = scene.CreateObject("Rig");
  rig.transform.localPosition = {3, 2};
  auto& follow = rig.AddComponent<PlayerFollow>();
  // The order of this list matters, because the index worked out from the score picks the entry:
  // score 11 gives index 1.
  for (int i = 0; i < 5; ++i) follow.Backgrounds.push_back(&scene.CreateObject("Background" + std::to_string(i), &rig));
  scene.EndBatch();
  Frame();
  router->RaiseMessage(ScoreChangedMessage{11});
  Frames(3);
  EXPECT_EQ(rig.WorldPosition(), (engine::Vec2{3, 2}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(follow.Backgrounds[i]->ActiveSelf(), i == 1) << i;

  scene.BeginBatch();
  GameObject& target = scene.CreateObject("Target");
  GameObject& rig2 = scene.CreateObject("Rig2");
  auto& follow2 = rig2.AddComponent<PlayerFollow>();
  // With a target the rig goes to 10 + 1.5 = 11.5 in x, while its y stays 0 although the target is
  // at 7.
  follow2.objectToFollow = &target;
  follow2.xOffset = 1.5f;
  scene.EndBatch();
  target.transform.localPosition = {10, 7};
  Frame();
  EXPECT_EQ(rig2.WorldPosition(), (engine::Vec2{11.5f, 0})) << "only x follows";
}

}  // namespace
}  // namespace vantry
