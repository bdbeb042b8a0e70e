// The paged main view: swipes that turn the page or spring back, and slides that run while the game is
// paused.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "shell/PagedView.h"

namespace vantry {
namespace {

class PagedViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    scene.BeginBatch();
    engine::GameObject& root = scene.CreateObject("Shell");
    view = &root.AddComponent<PagedView>();
    for (const char* name : {"Wallet", "Game", "About"}) view->pages.push_back(&scene.CreateObject(name, &root));
    view->onPageChanged = [this](int page) { changes.push_back(page); };
    scene.EndBatch();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::Time::BeginFrame(1.0f / 60);
      engine::Engine::Simulate(scene);
      scene.EndOfFrame();
    }
  }
  float X(int page) const { return view->pages[static_cast<std::size_t>(page)]->transform.localPosition.x; }

  engine::Scene scene;
  PagedView* view = nullptr;
  std::vector<int> changes;
};

TEST_F(PagedViewTest, ASwipeTurnsThePageWhenFarOrFastEnoughAndSpringsBackOtherwise) {
  struct Case {
    int from;
    float distance, velocity;
    int to;
  } cases[] = {
      {0, -100, -200, 0},   // short and slow: back
      {0, -300, 0, 1},      // past a quarter of the page: the page on the right
      {1, -60, -1500, 2},   // short but quick
      {1, 60, -1500, 1},    // quick, but back against the drag: no turn
      {2, -400, -2000, 2},  // nothing right of the last page
      {1, 300, 0, 0},       // to the left
  };
  for (const Case& c : cases) {
    view->ChangePage(c.from);
    Frames(20);
    changes.clear();
    view->Follow(c.distance);
    EXPECT_NEAR(X(c.from), c.from == 2 && c.distance < 0 ? 0 : c.distance, 0.01) << "the page follows the finger";
    view->Settle(c.distance, c.velocity);
    Frames(20);
    EXPECT_EQ(view->CurrentPage(), c.to) << c.from << " " << c.distance << " " << c.velocity;
    EXPECT_NEAR(X(c.to), 0, 0.01) << "settled centred";
    EXPECT_EQ(changes, c.to == c.from ? std::vector<int>{} : std::vector<int>{c.to});
  }
}

TEST_F(PagedViewTest, TheSlideRunsWhileTheGameIsPaused) {
  engine::Time::SetTimeScale(0);
  view->ChangePage(2);
  Frames(20);
  EXPECT_FLOAT_EQ(X(2), 0);
  EXPECT_FLOAT_EQ(X(0), -1440);
}

}  // namespace
}  // namespace vantry
