// End to end: whole runs of the game through the real binary, headless, with the autopilot and a fixed
// course seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "../support/GameProcess.h"
#include "../support/TestFolder.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::GameProcess;

class GameplayTest : public ::testing::Test {
 protected:
  // A fresh folder for each test keeps a best score saved by one test from reaching the next.
  void SetUp() override { dataDir = vantry::testing::FreshTestFolder("vantry-gameplay"); }
  void TearDown() override {
    // The game goes before its folder, so nothing is deleted under a running process. Both steps
    // do nothing when repeated.
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  // The data folder and seed 1 come first, then the extra arguments. Every test that starts the
  // game this way flies the same course.
  void Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--data-dir", dataDir.string(), "--seed", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    game = std::make_unique<GameProcess>(VANTRY_GAME_BINARY, args);
  }
  json State() { return game->Send({{"cmd", "state"}}); }
  json Advance(double seconds) { return game->Send({{"cmd", "advance"}, {"seconds", seconds}}); }
  json Click(const std::string& name) { return game->Send({{"cmd", "click"}, {"name", name}}); }
  // Play, then the waiting screen's second, then the run.
  void Play() {
    // ASSERT_ macros return from the function they stand in, so this helper has to return void. It
    // expects the start screen to be showing.
    ASSERT_TRUE(Click("StartGameButton")["ok"]);
    EXPECT_EQ(State()["screen"], "WaitingScreen");
    // Slightly more than the one-second wait, so the change of screen has happened when the state
    // is read.
    Advance(1.05);
    json s = State();
    ASSERT_EQ(s["screen"], "InGameHudScreen") << s;
    ASSERT_TRUE(s["controllerEnabled"]);
  }
  // Flaps every 0.15 s until dead: straight up into the first top pipe.
  void ClimbIntoAPipe() {
    // The autopilot would steer for the gap, so it is switched off first. It stays off for the
    // rest of this process, later runs included.
    game->Send({{"cmd", "autopilot"}, {"on", false}});
    // The limit of 60 flaps is 9 simulated seconds. A bird that never dies ends the loop and fails
    // the assertion below instead of hanging the test.
    for (int i = 0; i < 60 && !State()["dead"].get<bool>(); ++i) {
      game->Send({{"cmd", "tap"}});
      Advance(0.15);
    }
    ASSERT_TRUE(State()["dead"]);
  }
  // The dump's sound list keeps growing through the life of the process and is not cleared by a
  // restart, so a second crash is expected to raise a count from 1 to 2.
  long Count(const std::string& sound) {
    auto sounds = game->Send({{"cmd", "dump"}})["sounds"];
    return std::count(sounds.begin(), sounds.end(), sound);
  }

  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(GameplayTest, TheAutopilotPassesTwentyGapsEachWorthOneOrTwoWithASpecialNft) {
  // Each variant needs its own process and folder, so the body calls SetUp and TearDown itself.
  // The framework's own TearDown afterwards finds no game left to stop.
  for (bool special : {false, true}) {
    SetUp();
    Start({"--autopilot"});
    if (special) {
      auto selected =
          game->Send({{"cmd", "select"}, {"mint", "GLiMMeTdemo1111111111111111111111111111111"}, {"special", true}});
      ASSERT_TRUE(selected["ok"]) << selected;
    }
    Play();
    int perGap = special ? 2 : 1;
    int score = 0;
    // At most 400 steps of 0.25 s, or 100 simulated seconds, to reach 20 points, or 40 with the
    // special NFT.
    for (int i = 0; i < 400 && score < 20 * perGap; ++i) {
      Advance(0.25);
      json s = State();
      ASSERT_FALSE(s["dead"]) << "the autopilot crashed at score " << score << ": " << s;
      int now = s["score"];
      // The step is short enough that no more than one gap is passed between two reads. With the
      // special NFT, 4 may stay 4 or become 6, but 5 fails.
      EXPECT_TRUE(now == score || now == score + perGap) << score << " -> " << now;
      score = now;
    }
    EXPECT_GE(score, 20 * perGap);
    json s = State();
    EXPECT_LE(s["pipes"].get<int>(), 5) << "pairs behind are removed";
    if (special) {
      EXPECT_EQ(s["selectedMint"], "GLiMMeTdemo1111111111111111111111111111111");
    }
    game.reset();
    TearDown();
  }
}

TEST_F(GameplayTest, ACrashGivesOneGameOverAndTheBestIsWrittenOnlyWhenBeaten) {
  Start({"--autopilot"});
  Play();
  Advance(6);  // a few gaps
  // The best score is compared with this value later, so the climb that follows must hit a pipe
  // before it passes another gap.
  int firstScore = State()["score"];
  ASSERT_GT(firstScore, 0);
  ClimbIntoAPipe();
  Advance(3);  // falling onto the ground as well
  json s = State();
  EXPECT_EQ(s["screen"], "GameOverScreen");
  EXPECT_FALSE(s["controllerEnabled"]) << "landed";
  // The bird touches first a pipe and then the ground. A count of one shows that the second
  // contact does not end the game again.
  EXPECT_EQ(Count("whoosh"), 1) << "the game-over panel came in once";
  EXPECT_EQ(Count("die"), 1);
  EXPECT_EQ(s["best"], firstScore);
  // The stored preference is read separately from the live state, which could hold the right best
  // score without having saved it.
  EXPECT_EQ(game->Send({{"cmd", "prefs"}})["prefs"]["HighestScore"], firstScore);

  ASSERT_TRUE(Click("RestartButton")["ok"]);
  // Long enough for the restart fade to finish, after which the score, pipes and player must be
  // back at their starting values.
  Advance(0.3);
  s = State();
  EXPECT_EQ(s["screen"], "StartScreen");
  EXPECT_EQ(s["score"], 0);
  EXPECT_EQ(s["pipes"], 0);
  EXPECT_EQ(s["player"]["x"], 0.0);
  EXPECT_EQ(s["player"]["y"], 0.0);
  EXPECT_FALSE(s["dead"]);

  Play();
  ClimbIntoAPipe();  // score 0 this time
  EXPECT_EQ(State()["best"], firstScore) << "a lower score leaves the best alone";
  Advance(3);  // the results panel (and its sound) follows the title's second-long fade
  EXPECT_EQ(Count("whoosh"), 2);
}

TEST_F(GameplayTest, PauseFreezesMotionTimedWaitsAndFadesAndResumeContinues) {
  Start();
  ASSERT_TRUE(Click("StartGameButton")["ok"]);
  // Time stops only after the click, so the wait is already pending. Five seconds would end it
  // several times over if it ignored the time scale.
  game->Send({{"cmd", "timescale"}, {"value", 0}});
  Advance(5);
  EXPECT_EQ(State()["screen"], "WaitingScreen") << "the start wait holds at time scale 0";
  game->Send({{"cmd", "timescale"}, {"value", 1}});
  Advance(1.05);
  ASSERT_EQ(State()["screen"], "InGameHudScreen");

  ASSERT_TRUE(Click("PauseButton")["ok"]);
  json paused = State();
  EXPECT_EQ(paused["timeScale"], 0.0);
  EXPECT_EQ(paused["screen"], "PauseScreen");
  Advance(3);
  // The whole player object is compared, so a change in any of its reported values during the
  // pause fails.
  EXPECT_EQ(State()["player"], paused["player"]);
  ASSERT_TRUE(Click("ResumeButton")["ok"]);
  Advance(0.2);
  json resumed = State();
  EXPECT_EQ(resumed["timeScale"], 1.0);
  EXPECT_EQ(resumed["screen"], "InGameHudScreen");
  EXPECT_GT(resumed["player"]["x"].get<double>(), paused["player"]["x"].get<double>());

  Advance(5);  // no flaps: down onto the ground
  ASSERT_EQ(State()["screen"], "GameOverScreen");
  ASSERT_TRUE(Click("RestartButton")["ok"]);
  // Stopped after the click on restart, so that the fade is caught while it is under way.
  game->Send({{"cmd", "timescale"}, {"value", 0}});
  Advance(2);
  EXPECT_EQ(State()["screen"], "GameOverScreen") << "the restart fade holds too";
  game->Send({{"cmd", "timescale"}, {"value", 1}});
  Advance(0.3);
  EXPECT_EQ(State()["screen"], "StartScreen");
}

TEST_F(GameplayTest, TheSameSeedReplaysTheSameCourseAndFlight) {
  // Start would put seed 1 on the command line as well, so the process is made here with just the
  // wanted seed. Each game is closed before the next one opens the same data folder.
  auto run = [this](const std::string& seed) {
    game = std::make_unique<GameProcess>(
        VANTRY_GAME_BINARY, std::vector<std::string>{"--data-dir", dataDir.string(), "--seed", seed, "--autopilot"});
    Play();
    Advance(8);
    json s = State();
    game.reset();
    return s;
  };
  json first = run("7"), second = run("7"), other = run("8");
  EXPECT_EQ(first["gaps"], second["gaps"]);
  EXPECT_EQ(first["player"], second["player"]);
  // Without this check, a course that ignored the seed would pass the two comparisons above.
  EXPECT_NE(first["gaps"], other["gaps"]);
}

TEST_F(GameplayTest, AutomationCommandsCheckTheirArguments) {
  Start();
  // The first command lacks its "on" value and the second gives a number where a mint string
  // belongs. Both must be refused and leave the state as it was at the start.
  EXPECT_FALSE(game->Send({{"cmd", "autopilot"}})["ok"]);
  EXPECT_FALSE(game->Send({{"cmd", "select"}, {"mint", 5}})["ok"]);
  json s = State();
  EXPECT_TRUE(s["selectedMint"].is_null());
  EXPECT_EQ(s["best"], 0);
  EXPECT_EQ(s["screen"], "StartScreen");
}

}  // namespace
}  // namespace vantry::app
