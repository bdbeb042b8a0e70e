// The notice area: notices fit their wrapped text, stack without overlapping with the newest on top, show
// a few at a time with the rest waiting (each keeps its full lifetime once shown), and long node errors
// show their first line only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/SceneRunner.h"
#include "core/Log.h"
#include "engine/ScenePainter.h"
#include "engine/TextLayout.h"
#include "engine/Widgets.h"
#include "services/BlimpSystem.h"
#include "services/TextBlimp.h"

namespace vantry {
namespace {

using namespace engine;
using Texts = std::vector<std::string>;

GameObject& Notice(Scene& scene, GameObject* parent) {
  GameObject& notice = scene.CreateObject("TextBlimp", parent);
  notice.transform.size = {660, 64};
  notice.AddComponent<Image>().raycastTarget = false;
  GameObject& label = scene.CreateObject("TextBlimpText", &notice);
  label.transform.size = {630, 60};
  Text& text = label.AddComponent<Text>();
  text.fontSize = 24;
  notice.AddComponent<TextBlimp>().Text = &text;
  return notice;
}

class NoticeAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TextLayout::SetFontPath("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    GameObject& canvas = run.scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    GameObject& system = run.scene.CreateObject("BlimpSystem", &canvas);
    root = &run.scene.CreateObject("BlimpRoot", &system);
    root->transform.localPosition = {0, 170};
    root->transform.size = {680, 500};
    auto& layout = root->AddComponent<VerticalLayout>();
    layout.lastOnTop = true;
    blimps = &system.AddComponent<BlimpSystem>();
    GameObject& queuedObject = run.scene.CreateObject("Queued", root);
    queuedObject.transform.size = {300, 30};
    queued = &queuedObject.AddComponent<Text>();
    blimps->QueuedText = queued;
    blimps->TextBlimpTemplate = Notice;
    blimps->BlimpRoot = root;
    run.Start();
  }
  void Raise(const std::string& text) { run.router->RaiseMessage(ShowBlimpMessage(text)); }
  // Shown notices, top to bottom, with their rectangles in pixels.
  std::vector<std::pair<std::string, Box>> Shown() {
    ScenePainter::ArrangeLayouts(run.scene);
    std::vector<std::pair<std::string, Box>> shown;
    for (auto& p : ScenePainter::Layout(run.scene, 720, 1280))
      if (auto* blimp = p.widget->Object().GetComponent<TextBlimp>(); blimp && p.visible)
        shown.emplace_back(blimp->Text->text, p.rect);
    std::sort(shown.begin(), shown.end(),
              [](const auto& a, const auto& b) { return a.second.center.y < b.second.center.y; });
    return shown;
  }
  // The texts of the shown notices, top to bottom.
  Texts ShownTexts() {
    Texts texts;
    for (auto& [text, rect] : Shown()) texts.push_back(text);
    return texts;
  }
  // Gives the area `height` units of room, trims it to that, and says what is shown then.
  Texts TrimTo(float height) {
    root->transform.size.y = height;
    blimps->Trim();
    return ShownTexts();
  }
  void Seconds(float s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5f); ++i) run.Frame();
  }

  testing::SceneRunner run;
  GameObject* root = nullptr;
  BlimpSystem* blimps = nullptr;
  Text* queued = nullptr;
};

TEST_F(NoticeAreaTest, AFloodShowsThreeNewestOnTopWithoutOverlapAndTheRestWaitTheirTurn) {
  const std::string wrapped =
      "Signed via BaseWallet: 4Jx9u3kq7R1mZpW2vC8sTnYbLhDfGaE5oQiUyK6tNwXrVjMzSg and sent to the node";
  for (const std::string& text :
       {std::string("one"), wrapped, std::string("three"), std::string("four"), std::string("five")})
    Raise(text);

  EXPECT_EQ(ShownTexts(), (Texts{"three", wrapped, "one"})) << "the newest on top";
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 3u);
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    const Box &a = shown[i].second, &b = shown[i + 1].second;
    EXPECT_LE(a.center.y + a.size.y / 2, b.center.y - b.size.y / 2) << shown[i].first << " runs into the next";
  }
  EXPECT_GT(shown[1].second.size.y, shown[0].second.size.y) << "the wrapped one is taller";
  EXPECT_EQ(blimps->QueuedCount(), 2u);
  EXPECT_TRUE(queued->Object().ActiveSelf());
  EXPECT_EQ(queued->text, "+2 more");

  // The first three go after 2.5 s; the waiting two get their own 2.5 s from then.
  Seconds(2.45f);
  EXPECT_EQ(Shown().size(), 3u);
  Seconds(0.1f);
  EXPECT_EQ(ShownTexts(), (Texts{"five", "four"}));
  EXPECT_FALSE(queued->Object().ActiveSelf());
  Seconds(2.4f);
  EXPECT_EQ(Shown().size(), 2u);
  Seconds(0.2f);
  EXPECT_TRUE(Shown().empty());

  // Ten at once: the first three, then the last three; the four between are dropped to the log.
  for (int i = 1; i <= 10; ++i) Raise("flood " + std::to_string(i));
  EXPECT_EQ(queued->text, "+3 more");
  Seconds(2.55f);
  EXPECT_EQ(ShownTexts(), (Texts{"flood 10", "flood 9", "flood 8"}));
  auto lines = core::Log::RecentLines(20);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("too many at once): flood 4") != std::string::npos;
  }));
  Seconds(2.5f);
  EXPECT_TRUE(Shown().empty()) << "clear within two lifetimes";
}

TEST_F(NoticeAreaTest, AnAreaWithRoomForOneShowsOneAtATime) {
  root->transform.size.y = 100;  // one notice of 64 and no second below it
  for (const char* text : {"one", "two", "three"}) Raise(text);
  EXPECT_EQ(ShownTexts(), Texts{"one"});
  EXPECT_EQ(blimps->QueuedCount(), 2u);
  Seconds(2.55f);
  EXPECT_EQ(ShownTexts(), Texts{"two"});
  root->transform.size.y = 500;  // room again: the next comes when a place frees up
  Seconds(2.5f);
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_EQ(blimps->QueuedCount(), 0u);
}

TEST_F(NoticeAreaTest, AsManyShowAtOnceAsTheAreaHasRoomFor) {
  Raise("one");
  const float h = Shown().at(0).second.size.y, gap = root->GetComponent<VerticalLayout>()->spacing;
  Seconds(2.6f);
  const struct {
    float room;
    std::size_t shown;
  } cases[] = {{2 * h + gap - 1, 1}, {2 * h + gap + 1, 2}, {3 * h + 2 * gap - 1, 2}, {3 * h + 2 * gap + 1, 3}};
  for (const auto& c : cases) {
    root->transform.size.y = c.room;
    for (const char* text : {"one", "two", "three"}) Raise(text);
    EXPECT_EQ(Shown().size(), c.shown) << "in " << c.room;
    Seconds(8);  // each has had its turn
    ASSERT_TRUE(Shown().empty());
  }
}

TEST_F(NoticeAreaTest, AnAreaThatShrinksUnderTheNoticesKeepsTheNewestThatFit) {
  for (const char* text : {"one", "two", "three"}) Raise(text);
  ASSERT_EQ(ShownTexts(), (Texts{"three", "two", "one"}));
  const struct {
    float room;
    Texts shown;
  } cases[] = {
      {150, {"three", "two"}},  // room for two of 64
      {10, {"three"}},          // room for none: the newest stays
  };
  for (const auto& c : cases) EXPECT_EQ(TrimTo(c.room), c.shown) << "in " << c.room;
  Seconds(2.55f);
  EXPECT_TRUE(Shown().empty()) << "each still ends at its own time";
}

TEST_F(NoticeAreaTest, ANoticeTallerThanItsRoomIsSetSmallerAndGrowsBackWithTheRoom) {
  const std::string text =
      "The node refused the transaction: the account that pays for it has no SOL left to pay the fee, so ask "
      "for an airdrop on the wallet page or send some from another wallet, then try again";
  Raise(text);
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  const float ownHeight = shown[0].second.size.y;
  auto* blimp = root->GetComponentInChildren<TextBlimp>();
  ASSERT_NE(blimp, nullptr);
  ASSERT_EQ(blimp->Text->fontSize, 24);

  struct Room {
    float height;
    bool shrunk;
  };
  for (Room room : {Room{ownHeight * 0.75f, true}, Room{ownHeight * 0.6f, true}, Room{500, false}}) {
    SCOPED_TRACE(room.height);
    EXPECT_EQ(TrimTo(room.height), Texts{text}) << "the whole text stays";
    EXPECT_EQ(blimp->Shrunk(), room.shrunk);
    EXPECT_GE(blimp->Text->fontSize, blimp->minFontSize);
    if (room.shrunk) {
      EXPECT_LE(blimp->Object().transform.size.y, room.height);
    }
  }
  EXPECT_EQ(blimp->Text->fontSize, 24) << "back in its own type";
  // No room at all: the smallest type, never smaller.
  EXPECT_EQ(TrimTo(10), Texts{text});
  EXPECT_EQ(blimp->Text->fontSize, blimp->minFontSize);
}

TEST_F(NoticeAreaTest, AMultiLineErrorShowsItsFirstLineAndTheWholeTextGoesToTheLog) {
  const std::string error =
      "Burn of Dummy failed: Transaction simulation failed: Error processing Instruction 0\n"
      "Program log: Instruction: Burn\nProgram log: Error: owner does not match\nProgram failed";
  Raise(error);
  auto shown = Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Burn of Dummy failed: Transaction simulation failed: Error processing Instruction 0");
  auto lines = core::Log::RecentLines(5);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("owner does not match") != std::string::npos; }));

  // An error line of several lines: the same, without logging it twice.
  core::Log::Error("Node said no\nwith details");
  shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].first, "Node said no");
}

}  // namespace
}  // namespace vantry
