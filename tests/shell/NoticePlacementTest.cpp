// Where the notice area goes: its home band while nothing it keeps clear of is shown, else the tallest
// free band of the window.
#include <gtest/gtest.h>

#include <vector>

#include "../support/SceneRunner.h"
#include "engine/ScenePainter.h"
#include "engine/Widgets.h"
#include "shell/NoticePlacement.h"

namespace vantry {
namespace {

using Band = NoticePlacement::Band;

// A notice area on `canvas` and its placement, home from -80 to 420; keepClear and keepChildrenClear are
// the caller's to set.
NoticePlacement& PlaceArea(testing::SceneRunner& run, engine::GameObject& canvas, engine::GameObject*& area) {
  area = &run.scene.CreateObject("Area", &canvas);
  area->transform.size = {680, 500};
  area->AddComponent<engine::VerticalLayout>();
  auto& placement = canvas.AddComponent<NoticePlacement>();
  placement.area = area;
  placement.home = {-80, 420};
  return placement;
}

// Where the area is once the layouts are arranged (which places it).
Band Placed(testing::SceneRunner& run, const engine::GameObject& area) {
  engine::ScenePainter::ArrangeLayouts(run.scene);
  const engine::Box r = engine::CanvasRectOf(area);
  return Band{r.center.y - r.size.y / 2, r.center.y + r.size.y / 2};
}

TEST(NoticePlacementTest, TheTallestFreeBandIsChosen) {
  struct Case {
    const char* what;
    std::vector<Band> taken;
    Band expected;
  };
  const Band window{-560, 630};
  const std::vector<Case> cases = {
      {"nothing taken", {}, window},
      {"a panel low on the screen leaves the top", {{-450, 370}}, {378, 630}},
      {"a panel in the middle: the taller side", {{-175, 175}}, {183, 630}},
      {"title and results: the gap above the title", {{405, 535}, {55, 385}, {-478, 47}}, {543, 630}},
      {"overlapping ones count as one", {{-100, 300}, {200, 500}}, {-560, -108}},
      {"a gap between two beats both ends", {{-540, -300}, {400, 620}}, {-292, 392}},
      {"everything taken", {{-600, 700}}, {630, 630}},
  };
  for (const Case& c : cases) {
    const Band got = NoticePlacement::FreeBand(window, c.taken, 8);
    EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom) << c.what;
    EXPECT_FLOAT_EQ(got.top, c.expected.top) << c.what;
  }
}

TEST(NoticePlacementTest, TheAreaLeavesAnOpenPanelAndComesHomeWhenItCloses) {
  testing::SceneRunner run;
  engine::GameObject& canvas = run.scene.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::GameObject& panel = run.scene.CreateObject("Panel", &canvas);
  panel.transform.localPosition = {0, -40};
  panel.transform.size = {600, 820};
  engine::GameObject* area = nullptr;
  PlaceArea(run, canvas, area).keepClear = {&panel};
  run.Start();
  run.Frame();
  Band placed = Placed(run, *area);
  EXPECT_FLOAT_EQ(placed.bottom, 378) << "above the panel's top edge (370) and its margin";
  EXPECT_FLOAT_EQ(placed.top, 632) << "up to the window's top";
  panel.SetActive(false);
  placed = Placed(run, *area);
  EXPECT_FLOAT_EQ(placed.bottom, -80);
  EXPECT_FLOAT_EQ(placed.top, 420);
}

// A screen whose buttons come and go (the page adds one per wallet it finds): the area follows them, and a
// screen on another page, or hidden, sends it home.
TEST(NoticePlacementTest, TheAreaKeepsOffAScreensTitleAndButtonsAsTheyComeAndGo) {
  testing::SceneRunner run;
  engine::GameObject& canvas = run.scene.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  engine::GameObject& screen = run.scene.CreateObject("Screen", &canvas);
  screen.transform.size = {720, 1280};
  const auto add = [&](const char* name, float y, engine::Vec2 size) -> engine::GameObject& {
    engine::GameObject& o = run.scene.CreateObject(name, &screen);
    o.transform.localPosition = {0, y};
    o.transform.size = size;
    return o;
  };
  add("Title", 420, {700, 140});   // 350 to 490
  add("Hint", 320, {680, 50});     // 295 to 345
  add("First", 140, {480, 110});   // 85 to 195
  add("Second", -20, {480, 110});  // -75 to 35
  engine::GameObject* area = nullptr;
  NoticePlacement& placement = PlaceArea(run, canvas, area);
  placement.keepChildrenClear = {&screen};
  run.Start();
  run.Frame();
  const auto placed = [&] { return Placed(run, *area); };
  const auto expect = [&](Band got, Band expected, const char* what) {
    EXPECT_FLOAT_EQ(got.bottom, expected.bottom) << what;
    EXPECT_FLOAT_EQ(got.top, expected.top) << what;
  };
  expect(placed(), {-560, -83}, "below the lower button, not over the title (home would be)");
  engine::GameObject& third = add("Third", -150, {480, 110});  // -205 to -95, added after the start
  expect(placed(), {-560, -213}, "below the button added later");
  for (int i = 0; i < 2; ++i) add("More", -280 - 130.0f * static_cast<float>(i), {480, 110});  // down to -465
  expect(placed(), {498, 632}, "above the title once the buttons fill the bottom");
  for (engine::GameObject* o : run.scene.FindAll("More", false)) run.scene.Destroy(*o);
  third.SetActive(false);
  expect(placed(), {-560, -83}, "the buttons gone or hidden are left out");
  screen.transform.localPosition.x = 720;
  expect(placed(), placement.home, "the screen on the next page");
  screen.transform.localPosition.x = 0;
  screen.SetActive(false);
  expect(placed(), placement.home, "the screen hidden");
}

}  // namespace
}  // namespace vantry
