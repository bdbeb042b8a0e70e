// Medals, the experience widget's level arithmetic and count-up, the audio slot and the trail colours.
#include <gtest/gtest.h>

#include "GameTestScene.h"
#include "engine/Application.h"
#include "engine/AudioBackend.h"
#include "engine/ParticleEmitter.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"
#include "game/AudioHandler.h"
#include "game/AudioUtility.h"
#include "game/GameLinks.h"
#include "game/MedalHud.h"
#include "game/MedalParamatersHandler.h"
#include "game/TradingParticlesController.h"
#include "game/XpWidget.h"
#include "highscore/HighscoreEntry.h"
#include "services/Messages.h"

namespace vantry {
namespace {

using engine::GameObject;

// Each requirement becomes one medal, in argument order, and Validate then reorders the finished
// list with the highest requirement first. Index 0 of the returned table is therefore the hardest
// medal, not the first argument.
std::shared_ptr<MedalParameters> Table(std::vector<std::int32_t> requirements) {
  auto table = std::make_shared<MedalParameters>();
  for (auto r : requirements) table->Medals.push_back(Medal{engine::Texture::Solid(1, 1, 0, 0, 0), r});
  table->Validate();
  return table;
}

class MedalTest : public testing::GameTestScene {};

// The lookup and the display are checked side by side: the handler picks the medal for a score,
// and the HUD must show that medal's texture or hide the image when there is none.
TEST_F(MedalTest, TheBestEarnedMedalIsShownAndNoneHidesTheImage) {
  scene.BeginBatch();
  GameObject& o = scene.CreateObject("Medal");
  auto& handler = o.AddComponent<MedalParamatersHandler>();
  handler.medalHandler = Table({10, 30, 20});  // validation sorts it: 30, 20, 10
  auto& hud = o.AddComponent<MedalHud>();
  hud.medalHandler = &handler;
  // The image sits on a child object, so hiding it deactivates the child alone and leaves the
  // object that carries the HUD and the handler active.
  hud.renderer = &scene.CreateObject("MedalImage", &o).AddComponent<engine::Image>();
  scene.EndBatch();
  struct Case {
    int score, requirement;  // 0: none
  };
  // A score equal to a requirement earns the medal, so 10 gives 10, while 25 lies between 20 and
  // 30 and gives 20. The 9 comes between scores that earn something, so the image must come back
  // after being hidden.
  for (const Case& c : {Case{25, 20}, Case{10, 10}, Case{9, 0}, Case{30, 30}, Case{1000, 30}}) {
    // A null result means that no requirement was reached; it is compared as 0, which no medal in
    // this table uses.
    const Medal* m = handler.GetMedalWithScore(c.score);
    EXPECT_EQ(m ? m->MinPointsRequired : 0, c.requirement) << c.score;
    hud.HandleScore(c.score);
    EXPECT_EQ(hud.renderer->Object().ActiveSelf(), c.requirement != 0);
    if (m) {
      EXPECT_EQ(hud.renderer->texture, m->Renderer);
    }
  }
}

// Validation turns 20, 10, 20 into 20, 20, 10, and a score of 25 reaches both twenties. Comparing
// addresses instead of requirements tells the two equal entries apart.
TEST_F(MedalTest, WithTheSameRequirementTwiceTheEntryStoredFirstWins) {
  auto table = Table({20, 10, 20});
  MedalParamatersHandler handler;
  handler.medalHandler = table;
  EXPECT_EQ(handler.GetMedalWithScore(25), &table->Medals[0]);
  // Two entries with the same requirement compare as 1, so a result of 0 cannot be used to detect
  // duplicates.
  EXPECT_EQ(table->Medals[0].CompareTo(table->Medals[1]), 1) << "never 0";
}

class XpWidgetTest : public testing::GameTestScene {
 protected:
  // The links are global and hold a lambda that captures this fixture. Clearing them keeps the
  // next test from calling into a destroyed object.
  void TearDown() override {
    GameLinks::Main() = GameLinks{};
    GameTestScene::TearDown();
  }
  XpWidget& Build(std::uint32_t startTotal, bool animateAtStart) {
    // The lambda reads the member at each call, so a test can change the total later and the
    // widget sees the new value the next time it asks.
    GameLinks::Main().GetTotalScore = [this] { return total; };
    total = startTotal;
    scene.BeginBatch();
    GameObject& o = scene.CreateObject("Xp");
    auto& w = o.AddComponent<XpWidget>();
    w.AnimateAtStart = animateAtStart;
    w.XPSlider = &scene.CreateObject("Slider", &o).AddComponent<engine::Slider>();
    w.XpText = &scene.CreateObject("XpText", &o).AddComponent<engine::Text>();
    w.LevelText = &scene.CreateObject("LevelText", &o).AddComponent<engine::Text>();
    scene.EndBatch();
    return w;
  }
  std::uint32_t total = 0;
};

// Level widths double: 5, 10, 20, 40 and so on, which puts the thresholds at 5, 15, 35, 75, 155
// and 315. Reaching a threshold already opens the next level. The slider keeps absolute totals,
// while the text counts within the level: 14 is 14 − 5 = 9 of 10.
TEST_F(XpWidgetTest, TheLevelTableHolds) {
  XpWidget& w = Build(0, true);
  struct Case {
    std::uint32_t xp;
    const char* level;
    float min, max;
    const char* text;
  };
  for (const Case& c : {Case{0, "1", 0, 5, "0 / 5"}, Case{4, "1", 0, 5, "4 / 5"}, Case{5, "2", 5, 15, "0 / 10"},
                        Case{14, "2", 5, 15, "9 / 10"}, Case{15, "3", 15, 35, "0 / 20"},
                        Case{35, "4", 35, 75, "0 / 40"}, Case{155, "6", 155, 315, "0 / 160"}}) {
    w.SetData(c.xp);
    EXPECT_EQ(w.LevelText->text, c.level) << c.xp;
    EXPECT_EQ(w.XPSlider->minValue, c.min) << c.xp;
    EXPECT_EQ(w.XPSlider->maxValue, c.max) << c.xp;
    EXPECT_EQ(w.XPSlider->value, static_cast<float>(c.xp));
    EXPECT_EQ(w.XpText->text, c.text) << c.xp;
  }
  // The argument counts from zero, one less than the level shown: index 2 is level 3, which ends
  // at 35.
  EXPECT_EQ(XpWidget::GetNextLevelXp(0), 5u);
  EXPECT_EQ(XpWidget::GetNextLevelXp(2), 35u);
  // Level 30 starts at 5 × (2^29 − 1) = 2684354555. The next threshold, 5368709115, no longer fits
  // in 32 bits, so the level search must not wrap around there.
  w.SetData(4294967295u);  // the largest total still gives a sane level
  EXPECT_EQ(w.LevelText->text, "30");
}

// One value lasts 0.04 s, longer than a frame of 1/60 s, so sampling after each frame misses none.
// Forty frames are about 0.67 s, enough for the 13 values from 0 to 12.
TEST_F(XpWidgetTest, CountsUpTwentyFiveValuesASecondPassingTheLevelOnTheWay) {
  XpWidget& w = Build(12, true);
  std::vector<std::string> shown;
  for (int frame = 0; frame < 40; ++frame) {
    Frame();
    if (shown.empty() || shown.back() != w.XpText->text + " L" + w.LevelText->text)
      shown.push_back(w.XpText->text + " L" + w.LevelText->text);
  }
  ASSERT_EQ(shown.size(), 13u) << "every value from 0 to 12, once";
  EXPECT_EQ(shown[4], "4 / 5 L1");
  EXPECT_EQ(shown[5], "0 / 10 L2");
  EXPECT_EQ(shown.back(), "7 / 10 L2");
  EXPECT_EQ(w.ShownXp(), 13u) << "one past the total";
}

// The total of 1000 is far beyond what two seconds of counting can reach, so the count is still
// running at both measurements.
TEST_F(XpWidgetTest, WithoutAnimationItShowsTheTotalAtOnceAndAReplacedCountNeverRunsFaster) {
  XpWidget& w = Build(40, false);
  Frame();
  EXPECT_EQ(w.XpText->text, "5 / 40") << "40 is 5 into level 4";
  total = 1000;
  HighscoreEntry entry;
  // One second with a new highscore every fifth frame, each restarting the count.
  std::uint32_t from = w.ShownXp();
  for (int frame = 0; frame < 60; ++frame) {
    if (frame % 5 == 0) router->RaiseMessage(NewHighscoreLoadedMessage(entry));
    Frame();
  }
  // The subtraction is unsigned: if a restart sent the count back to zero, the difference would
  // wrap to a huge number and fail the limit of 25 below.
  std::uint32_t stepsWithRestarts = w.ShownXp() - from;
  // One more second left alone: 25 steps, the beat kept across 1/60 s frames.
  from = w.ShownXp();
  // A step takes 2.4 frames, so 25 steps in 60 frames need the leftover time carried over. Waiting
  // three whole frames for each step would give only 20.
  Frames(60);
  EXPECT_EQ(w.ShownXp() - from, 25u);
  EXPECT_LE(stepsWithRestarts, 25u) << "restarting never speeds the count up";
}

// The message raised while the widget is inactive is lost, and reactivation does not catch up, so
// the text stays at 3 although the total is 7. The next message counts on to 7, which is 2 into
// level 2.
TEST_F(XpWidgetTest, AnInactiveWidgetIgnoresRequestsUntilTheNextOneWhileActive) {
  XpWidget& w = Build(3, true);
  Frames(20);
  w.Object().SetActive(false);
  total = 7;
  HighscoreEntry entry;
  router->RaiseMessage(NewHighscoreLoadedMessage(entry));
  w.Object().SetActive(true);
  Frames(20);
  EXPECT_EQ(w.XpText->text, "3 / 5");
  router->RaiseMessage(NewHighscoreLoadedMessage(entry));
  Frames(20);
  EXPECT_EQ(w.XpText->text, "2 / 10");
}

class AudioTest : public testing::GameTestScene {
 protected:
  // The utility keeps the handler in static state, but the handler belongs to this test's scene.
  // It is cleared so that no pointer to it outlives the scene.
  void TearDown() override {
    AudioUtility::SetHandler(nullptr);
    GameTestScene::TearDown();
  }
};

TEST_F(AudioTest, SoundsWithoutAHandlerOrClipAreSkippedAndTwoInOneFrameBothSound) {
  const auto& played = engine::Application::Audio().Played();
  // The list of played sounds belongs to the application and may already hold entries from other
  // tests, so the checks count from its present size.
  std::size_t before = played.size();
  AudioUtility::PlaySFX({"flap"});
  EXPECT_EQ(played.size(), before) << "no handler yet";
  scene.BeginBatch();
  GameObject& o = scene.CreateObject("Audio");
  auto& music = scene.CreateObject("Music", &o).AddComponent<engine::AudioSource>();
  auto& sfx = scene.CreateObject("Sfx", &o).AddComponent<engine::AudioSource>();
  auto& handler = o.AddComponent<AudioHandler>();
  handler.mainAudio = &music;
  handler.sfxAudio = &sfx;
  scene.EndBatch();
  // No frame has run yet, so the loop flags must already be set when the batch closes.
  EXPECT_TRUE(music.loop);
  EXPECT_FALSE(sfx.loop);
  AudioUtility::SetHandler(&handler);
  // A sound without a clip adds nothing, which is why only two entries are expected after three
  // calls.
  AudioUtility::PlaySFX({});
  AudioUtility::PlaySFX({"flap"});
  AudioUtility::PlaySFX({"score"});
  ASSERT_EQ(played.size(), before + 2);
  EXPECT_EQ(played[before], "flap");
  EXPECT_EQ(played[before + 1], "score");
  AudioUtility::PlayMusic({"music"});
  EXPECT_EQ(engine::Application::Audio().Looping(), "music");
}

TEST_F(AudioTest, TheTrailChangesColourOnlyWhenTheDirectionFlips) {
  scene.BeginBatch();
  GameObject& o = scene.CreateObject("Trail");
  auto& emitter = o.AddComponent<engine::ParticleEmitter>();
  auto& c = o.AddComponent<TradingParticlesController>();
  c.ParticleSystem = &emitter;
  c.UpColor = {0, 1, 0, 1};
  c.DownColor = {1, 0, 0, 1};
  scene.EndBatch();
  // Blue is neither the up nor the down colour, so it stays visible until the controller makes its
  // first change.
  emitter.startColor = {0, 0, 1, 1};
  struct Step {
    float y;
    engine::Color expected;
  };
  // Rising means higher than in the frame before. The heights 0, 1, 2, 2, 1 flip the direction
  // twice: to rising at the first 1 and back at the second 2. The last step falls, which is still
  // not rising, so the colour stays.
  for (const Step& s : {Step{0, {0, 0, 1, 1}},  // level flight from the origin: not rising, no flip
                        Step{1, {0, 1, 0, 1}},  // rising
                        Step{2, {0, 1, 0, 1}}, Step{2, {1, 0, 0, 1}},  // level counts as not rising
                        Step{1, {1, 0, 0, 1}}}) {
    o.transform.localPosition = {0, s.y};
    Frame();
    EXPECT_EQ(emitter.startColor, s.expected) << s.y;
  }
}

}  // namespace
}  // namespace vantry
