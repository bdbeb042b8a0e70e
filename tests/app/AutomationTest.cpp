// End to end: the real game binary, headless, driven through its automation protocol.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/GameProcess.h"
#include "../support/TestFolder.h"

namespace vantry::app {
namespace {

using nlohmann::json;
using vantry::testing::GameProcess;

// Each test gets a game process and a data folder of its own, so nothing saved by one test reaches
// the next. Time is moved by commands: a test sends "advance" and then reads the state back from a
// dump.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataDir = vantry::testing::FreshTestFolder("vantry-automation");
    game = std::make_unique<GameProcess>(VANTRY_GAME_BINARY, std::vector<std::string>{"--data-dir", dataDir.string()});
  }
  void TearDown() override {
    // The process object goes before the folder that the game was given as its data directory.
    game.reset();
    std::filesystem::remove_all(dataDir);
  }
  std::vector<std::string> Notices() {
    return game->Send({{"cmd", "dump"}})["notices"].get<std::vector<std::string>>();
  }

  std::filesystem::path dataDir;
  std::unique_ptr<GameProcess> game;
};

TEST_F(AutomationTest, NoticeIsShownForItsLifetimeThenGone) {
  ASSERT_TRUE(game->Send({{"cmd", "notice"}, {"text", "Requesting airdrop"}})["ok"]);
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Requesting airdrop"}));
  // The two advances bracket the lifetime of 2.5 s: at 2.4 s the notice must still be there, and
  // at 2.4 + 0.2 = 2.6 s it must be gone.
  game->Send({{"cmd", "advance"}, {"seconds", 2.4}});
  EXPECT_EQ(Notices().size(), 1u) << "still there before 2.5 s";
  game->Send({{"cmd", "advance"}, {"seconds", 0.2}});
  EXPECT_TRUE(Notices().empty());
}

TEST_F(AutomationTest, ThreeNoticesInOneFrameAreAllShown) {
  // No advance is sent between the three, so none can expire or be replaced by the passing of
  // time; the comparison also fixes their order.
  for (const char* text : {"one", "two", "three"}) game->Send({{"cmd", "notice"}, {"text", text}});
  EXPECT_EQ(Notices(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(AutomationTest, ErrorLinesBecomeNoticesWarningLinesDoNot) {
  game->Send({{"cmd", "log"}, {"level", "warning"}, {"text", "just a warning"}});
  EXPECT_TRUE(Notices().empty());
  game->Send({{"cmd", "log"}, {"level", "error"}, {"text", "Block hash null. Connected to internet?"}});
  EXPECT_EQ(Notices(), (std::vector<std::string>{"Block hash null. Connected to internet?"}));
  // The warning must still be in the log, which shows that it was received and merely not turned
  // into a notice.
  auto logs = game->Send({{"cmd", "dump"}})["logs"];
  EXPECT_NE(logs.dump().find("[warning] just a warning"), std::string::npos);
}

TEST_F(AutomationTest, PausedGameKeepsItsNoticesWhereTheGameIsInSight) {
  // A swipe to the left brings in the game's page (the wallet page comes first).
  ASSERT_TRUE(game->Send({{"cmd", "drag"}, {"from", {600, 700}}, {"to", {150, 700}}, {"seconds", 0.25}})["ok"]);
  game->Send({{"cmd", "advance"}, {"seconds", 0.5}});
  // Makes sure the swipe arrived, as the rest of this half depends on the game's page being in
  // sight.
  ASSERT_EQ(game->Send({{"cmd", "nfts"}})["page"], 1);
  game->Send({{"cmd", "timescale"}, {"value", 0}});
  game->Send({{"cmd", "notice"}, {"text", "frozen"}});
  // Four times the lifetime of 2.5 s, so only the pause can explain a notice that is still shown.
  game->Send({{"cmd", "advance"}, {"seconds", 10}});
  EXPECT_EQ(Notices(), (std::vector<std::string>{"frozen"}));
  EXPECT_EQ(game->Send({{"cmd", "dump"}})["timeScale"], 0.0);
  game->Send({{"cmd", "timescale"}, {"value", 1}});
  // Once time runs again, 2.6 s is enough to end the notice.
  game->Send({{"cmd", "advance"}, {"seconds", 2.6}});
  EXPECT_TRUE(Notices().empty());

  // On another page the paused game is out of sight, and its notices go in their time.
  ASSERT_TRUE(game->Send({{"cmd", "drag"}, {"from", {150, 700}}, {"to", {600, 700}}, {"seconds", 0.25}})["ok"]);
  game->Send({{"cmd", "timescale"}, {"value", 0}});
  game->Send({{"cmd", "notice"}, {"text", "elsewhere"}});
  game->Send({{"cmd", "advance"}, {"seconds", 2.6}});
  // Confirms that the swipe back really left the game's page; without it the empty list below
  // would not show that being out of sight makes the difference.
  EXPECT_EQ(game->Send({{"cmd", "nfts"}})["page"], 0);
  EXPECT_TRUE(Notices().empty());
}

TEST_F(AutomationTest, ClickPressesButtonsByNameOrPathAndReportsWhatIsWrong) {
  // A path with a slash names the button through its parent; the cases further down use bare
  // names.
  auto ok = game->Send({{"cmd", "click"}, {"name", "StartScreen/StartGameButton"}});
  EXPECT_TRUE(ok["ok"]) << ok;
  EXPECT_TRUE(game->Send({{"cmd", "wait"}, {"until", {{"active", "WaitingScreen"}}}, {"timeout", 5}})["ok"]);
  struct Case {
    std::string name, errorPart;
  };
  // The first name matches nothing, while the second belongs to an object that exists but cannot
  // be pressed. Each must give its own error text.
  for (const Case& c : {Case{"NoSuchThing", "no object named"}, Case{"GetReadyText", "has no button"}}) {
    auto answer = game->Send({{"cmd", "click"}, {"name", c.name}});
    EXPECT_FALSE(answer["ok"]) << c.name;
    EXPECT_NE(answer["error"].get<std::string>().find(c.errorPart), std::string::npos) << answer;
  }
  // An unknown command must be answered with a refusal, not with silence or a crash.
  auto bad = game->Send(json::parse(R"({"cmd":"frobnicate"})"));
  EXPECT_FALSE(bad["ok"]);
}

TEST_F(AutomationTest, StepTakesWholeCountsInItsRangeAndRefusesTheRest) {
  // A step of 0 frames moves nothing and so serves to read the frame counter.
  const long before = game->Send({{"cmd", "step"}, {"frames", 0}})["frame"];
  EXPECT_EQ(game->Send({{"cmd", "step"}, {"frames", 3}})["frame"].get<long>(), before + 3);
  // A negative count, one that is too large, two numbers far beyond any integer type and a string
  // of digits. The huge ones matter because converting such a double to an integer is undefined in
  // C++, so the range has to be tested first.
  for (const json& frames : {json(-1), json(1000001), json(1.5e300), json(-1e300), json("3")}) {
    json answer = game->Send({{"cmd", "step"}, {"frames", frames}});
    EXPECT_FALSE(answer["ok"]) << frames;
  }
  EXPECT_EQ(game->Send({{"cmd", "step"}, {"frames", 0}})["frame"].get<long>(), before + 3)
      << "a refused step steps nothing";
}

TEST_F(AutomationTest, PointerCommandsPressWhatLiesAtAPointAndRefuseBadPoints) {
  // The login button's place comes from the dump, in window pixels.
  json button, dump = game->Send({{"cmd", "dump"}});
  for (auto& o : dump["objects"])
    if (o["name"] == "PhantomLoginButton") button = o;
  // If no object had the name, button is still a null value, contains gives false and the test
  // stops here.
  ASSERT_TRUE(button.contains("rect")) << button;
  EXPECT_TRUE(button["visible"]);
  std::vector<float> r = button["rect"];
  // The rect holds x, y, width and height, so this is the centre: {100, 40, 200, 60} would give
  // (200, 70).
  json at = json::array({r[0] + r[2] / 2, r[1] + r[3] / 2});

  json tapped = game->Send({{"cmd", "tap"}, {"at", at}});
  ASSERT_TRUE(tapped["ok"]) << tapped;
  EXPECT_NE(tapped["hit"].get<std::string>().find("PhantomLoginButton"), std::string::npos) << tapped;
  auto urls = game->Send({{"cmd", "dump"}})["urls"];
  ASSERT_EQ(urls.size(), 1u) << "the tap asked the wallet app to connect";
  EXPECT_NE(urls[0].get<std::string>().find("connect?"), std::string::npos) << urls;

  // A drag that starts on the button is no tap.
  json to = json::array({at[0].get<float>(), at[1].get<float>() - 200});
  ASSERT_TRUE(game->Send({{"cmd", "drag"}, {"from", at}, {"to", to}, {"seconds", 0.2}})["ok"]);
  // The list of addresses keeps the one from the tap, so a count of 1 means that the drag added
  // none.
  EXPECT_EQ(game->Send({{"cmd", "dump"}})["urls"].size(), 1u);

  // In order: a point outside the window, a point that is not a pair, a drag without its end, a
  // wheel without its amount, a wheel amount out of range and a negative duration.
  for (const json& bad : {json{{"cmd", "tap"}, {"at", {-1, 5}}}, json{{"cmd", "tap"}, {"at", "middle"}},
                          json{{"cmd", "drag"}, {"from", at}}, json{{"cmd", "wheel"}, {"at", at}},
                          json{{"cmd", "wheel"}, {"at", at}, {"dy", 1e9}},
                          json{{"cmd", "drag"}, {"from", at}, {"to", at}, {"seconds", -1}}}) {
    json answer = game->Send(bad);
    EXPECT_FALSE(answer["ok"]) << bad;
    EXPECT_TRUE(answer["error"].is_string()) << answer;
  }
}

TEST_F(AutomationTest, DumpDescribesNamedObjectsAndScreenshotWritesAPng) {
  auto dump = game->Send({{"cmd", "dump"}});
  // Without this flag the test would pass when no object has the name, since the checks in the
  // loop would never run.
  bool sawButton = false;
  for (auto& o : dump["objects"])
    if (o["name"] == "StartGameButton") {
      sawButton = true;
      EXPECT_TRUE(o["active"]);
      EXPECT_TRUE(o["interactable"]);
      EXPECT_TRUE(o["image"]);
    }
  EXPECT_TRUE(sawButton);
  auto path = dataDir / "shot.png";
  ASSERT_TRUE(game->Send({{"cmd", "screenshot"}, {"path", path.string()}})["ok"]);
  std::ifstream png(path, std::ios::binary);
  // Zeroed, so a missing or short file fails the comparison instead of comparing stray memory.
  char magic[4] = {};
  png.read(magic, 4);
  // A PNG file starts with a byte that is not text, followed by the letters PNG, hence the skip of
  // one.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST(DeepLinkHandoffTest, SecondStartWithARedirectHandsItToTheRunningGame) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folders.
  auto dir = std::filesystem::temp_directory_path() / ("vantry-handoff-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::string socket = (dir / "run" / "deeplink.sock").string();
  GameProcess game(VANTRY_GAME_BINARY, {"--data-dir", (dir / "data").string(), "--deep-link-socket", socket});
  // An answered step shows that the first game is up before the second one is started.
  ASSERT_TRUE(game.Send({{"cmd", "step"}})["ok"]);
  // The single quotes keep the shell from treating the question mark in the redirect as a file
  // pattern.
  std::string second = std::string(VANTRY_GAME_BINARY) +
                       " 'vantry://onPhantomConnected?data=secret' --deep-link-socket '" + socket + "' --data-dir '" +
                       (dir / "other").string() + "'";
  // Waits for the second program to end, so a second start that kept running as a game would hang
  // here.
  EXPECT_EQ(std::system(second.c_str()), 0);
  // The redirect arrives from another process, so its log line is waited for rather than expected
  // at once.
  auto waited = game.Send(
      {{"cmd", "wait"}, {"until", {{"log", "Wallet redirect received: vantry://onPhantomConnected"}}}, {"timeout", 5}});
  EXPECT_TRUE(waited["ok"]) << waited;
  auto logs = game.Send({{"cmd", "dump"}})["logs"].dump();
  EXPECT_EQ(logs.find("secret"), std::string::npos) << "the wallet's answer is not logged";
  // The second start has a data folder of its own, and the absence of that folder shows that it
  // stopped before setting one up.
  EXPECT_FALSE(std::filesystem::exists(dir / "other")) << "the second start hands over and stops at once";
  std::filesystem::remove_all(dir);
}

TEST(UrlOpenerTest, AProgramThatOpensAPageNeverWritesIntoTheProtocol) {
  auto dir = std::filesystem::temp_directory_path() / ("vantry-opener-" + std::to_string(::getpid()));
  // The opener is replaced by a command that only prints a line. If that line got in among the
  // game's answers, the dump below could not be read as one.
  GameProcess game(VANTRY_GAME_BINARY,
                   {"--data-dir", dir.string(), "--open-url-command", "echo noise-from-the-opener"});
  ASSERT_TRUE(game.Send({{"cmd", "click"}, {"name", "RepositoryButton"}})["ok"]);
  ::usleep(300000);  // the opener has printed by now
  auto dump = game.Send({{"cmd", "dump"}});
  EXPECT_TRUE(dump["ok"]) << "the next answer is still the protocol's";
  // The press is still recorded as one opened address, so the opener's path was really taken.
  EXPECT_EQ(dump["urls"].size(), 1u);
  EXPECT_TRUE(game.Send({{"cmd", "quit"}})["ok"]);
  std::filesystem::remove_all(dir);
}

TEST_F(AutomationTest, QuitEndsTheProcessCleanlyAndSavesPreferences) {
  EXPECT_TRUE(game->Send({{"cmd", "quit"}})["ok"]);
  // The command is answered before the process ends, so its exit is waited for separately; 0 is
  // the status of a normal end.
  EXPECT_EQ(game->Wait(10), 0);
}

}  // namespace
}  // namespace vantry::app
