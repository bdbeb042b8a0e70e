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
  engine::GameObject& area = run.scene.CreateObject("Area", &canvas);
  area.AddComponent<engine::VerticalLayout>();
  auto& placement = canvas.AddComponent<NoticePlacement>();
  placement.area = &area;
  placement.home = {-80, 420};
  placement.keepClear = {&panel};
  run.Start();
  run.Frame();
  engine::ScenePainter::ArrangeLayouts(run.scene);
  const auto edges = [&] {
    const engine::Box r = engine::CanvasRectOf(area);
    return Band{r.center.y - r.size.y / 2, r.center.y + r.size.y / 2};
  };
  EXPECT_FLOAT_EQ(edges().bottom, 378) << "above the panel's top edge (370) and its margin";
  EXPECT_FLOAT_EQ(edges().top, 632) << "up to the window's top";
  panel.SetActive(false);
  engine::ScenePainter::ArrangeLayouts(run.scene);
  EXPECT_FLOAT_EQ(edges().bottom, -80);
  EXPECT_FLOAT_EQ(edges().top, 420);
}

}  // namespace
}  // namespace vantry
