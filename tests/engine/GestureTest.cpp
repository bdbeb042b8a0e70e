// Taps, drags, flings and the wheel on the interface; clipping by scroll views; modal panels; the look of
// held and disabled buttons. The output is 720 × 1280, so canvas units are pixels (y flipped).
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Engine.h"
#include "engine/ModalPanel.h"
#include "engine/PointerGestures.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/ScenePainter.h"
#include "engine/ScrollView.h"
#include "engine/SwipeArea.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

constexpr int W = 720, H = 1280;
constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Screen pixel of a canvas point.
Vec2 Px(float x, float y) { return {W / 2.0f + x, H / 2.0f - y}; }

class GestureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Time::Reset();
    scene.BeginBatch();
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    shell = &scene.CreateObject("Shell", &canvas);
    shell->transform.size = {720, 1280};
    shell->AddComponent<Image>().color = {0.1f, 0.1f, 0.2f, 1};
    swipe = &shell->AddComponent<SwipeArea>();
    swipe->onRelease = [this](float distance, float) { swiped.push_back(distance); };

    // A 400-unit view at the centre onto 20 rows of 100 units, each a button.
    GameObject& view = scene.CreateObject("View", shell);
    view.transform.size = {300, 400};
    scroll = &view.AddComponent<ScrollView>();
    GameObject& content = scene.CreateObject("Content", &view);
    content.transform.size = {300, 400};
    content.AddComponent<VerticalLayout>().spacing = 0;
    scroll->content = &content;
    for (int i = 0; i < 20; ++i) {
      GameObject& row = scene.CreateObject("Row" + std::to_string(i), &content);
      row.transform.size = {300, 100};
      row.AddComponent<Image>();
      row.AddComponent<Button>().AddListener([this, i] { pressed.push_back(i); });
    }
    GameObject& bar = scene.CreateObject("Bar", &view);
    bar.transform.localPosition = {145, 0};
    bar.transform.size = {6, 100};
    scroll->scrollBar = &bar.AddComponent<Image>();
    scene.EndBatch();
    ScenePainter::ArrangeLayouts(scene);
  }

  void Event(PointerEventKind kind, Vec2 at) { gestures.Handle(scene, PointerEvent{kind, at, 0, now}, W, H); }
  // One frame of the scene (fling motion and bar fading run in Update).
  void Frame() {
    now += 1.0 / 60;
    Time::BeginFrame(1.0f / 60);
    Engine::Simulate(scene);
    scene.EndOfFrame();
  }
  // Presses at `from`, moves in `steps` frames to `to`, stands still for `hold` frames, releases there.
  void Drag(Vec2 from, Vec2 to, int steps, int hold = 0) {
    Event(PointerEventKind::Down, from);
    for (int i = 1; i <= steps; ++i) {
      Frame();
      float t = static_cast<float>(i) / static_cast<float>(steps);
      Event(PointerEventKind::Move, from + (to - from) * t);
    }
    for (int i = 0; i <= hold; ++i) Frame();
    Event(PointerEventKind::Up, to);
  }
  Widget* Row(int i) { return scene.Find("Row" + std::to_string(i))->GetComponent<Image>(); }

  Scene scene;
  PointerGestures gestures;
  GameObject* shell = nullptr;
  SwipeArea* swipe = nullptr;
  ScrollView* scroll = nullptr;
  std::vector<int> pressed;
  std::vector<float> swiped;
  double now = 0;
};

TEST_F(GestureTest, AShortMoveIsStillATapALongerOneDragsAlongItsMainAxis) {
  struct Case {
    Vec2 move;  // canvas units from the press (y up)
    bool tap;
    float scrolled;
    bool swiped;
  };
  // Row 1 is centred at canvas y 50 (the view's top edge is at 200).
  for (const Case& c : {Case{{0, 0}, true, 0, false}, Case{{10, -12}, true, 0, false}, Case{{4, 60}, false, 60, false},
                        Case{{-80, 10}, false, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.move.x) + "," + std::to_string(c.move.y));
    pressed.clear();
    swiped.clear();
    scroll->ScrollTo(0);
    Vec2 from = Px(0, 50);
    Event(PointerEventKind::Down, from);
    Button* row = scene.Find("Row1")->GetComponent<Button>();
    EXPECT_TRUE(row->held) << "held from the press on";
    EXPECT_TRUE(pressed.empty()) << "pressed on release, not on the press";
    Event(PointerEventKind::Move, from + Vec2{c.move.x, -c.move.y});
    EXPECT_EQ(row->held, c.tap) << "a drag lets go of the button";
    Frame();
    Event(PointerEventKind::Up, from + Vec2{c.move.x, -c.move.y});
    EXPECT_FALSE(row->held);
    EXPECT_EQ(pressed, c.tap ? std::vector<int>{1} : std::vector<int>{});
    EXPECT_FLOAT_EQ(scroll->Offset(), c.scrolled) << "the content follows the finger from the press on";
    EXPECT_EQ(swiped.size(), c.swiped ? 1u : 0u);
    if (c.swiped) {
      EXPECT_FLOAT_EQ(swiped[0], -80);
    }
  }
}

TEST_F(GestureTest, AFlingKeepsMovingSlowsDownAndStopsAtTheEndAHeldDragDoesNot) {
  const float max = scroll->MaxOffset();
  ASSERT_FLOAT_EQ(max, 1600) << "20 rows of 100 in a view of 400";

  // Let go after a slow drag that stood still: it stays where it was let go.
  Drag(Px(0, -150), Px(0, -50), 30, 20);
  float held = scroll->Offset();
  EXPECT_NEAR(held, 100, 0.5f);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(scroll->Offset(), held);

  // A quick flick: 300 units in 0.1 s. It goes on after the release, slower each frame.
  scroll->ScrollTo(0);
  Drag(Px(0, -150), Px(0, 150), 6);
  float released = scroll->Offset();
  EXPECT_GT(scroll->Velocity(), 1500);
  std::vector<float> steps;
  float last = released;
  for (int i = 0; i < 30; ++i) {
    Frame();
    steps.push_back(scroll->Offset() - last);
    last = scroll->Offset();
  }
  EXPECT_GT(last, released + 300) << "momentum";
  EXPECT_LT(steps.back(), steps.front()) << "it slows down";
  EXPECT_LT(last, max) << "a single flick of 3000 units a second does not reach the end of 1600";

  // A hard fling runs into the end and stops there.
  for (int i = 0; i < 3; ++i) Drag(Px(0, -190), Px(0, 190), 3);
  for (int i = 0; i < 600 && scroll->Velocity() != 0; ++i) Frame();
  EXPECT_FLOAT_EQ(scroll->Offset(), max);
  EXPECT_EQ(scroll->Velocity(), 0);
}

TEST_F(GestureTest, TheViewClipsDrawingAndPressesAndTheWheelStepsWithinTheEnds) {
  // Row 2 spans canvas y -100..0 (inside); row 5 would be at -400..-300, below the view's bottom (-200),
  // where the page background lies.
  auto layout = ScenePainter::Layout(scene, W, H);
  auto visible = [&](Widget* w) {
    for (auto& p : layout)
      if (p.widget == w) return p.visible;
    ADD_FAILURE() << "not laid out";
    return false;
  };
  EXPECT_TRUE(visible(Row(2)));
  EXPECT_FALSE(visible(Row(5)));
  EXPECT_EQ(ScenePainter::HitTest(scene, Px(0, -350), W, H), shell->GetComponent<Image>());

  scroll->Wheel(-2);  // towards the bottom: two steps of 90
  EXPECT_FLOAT_EQ(scroll->Offset(), 180);
  scroll->Wheel(10);
  EXPECT_FLOAT_EQ(scroll->Offset(), 0) << "not past the top";
  Event(PointerEventKind::Down, Px(0, 0));
  Event(PointerEventKind::Up, Px(0, 0));  // a wheel over the view, as the back end sends it
  gestures.Handle(scene, PointerEvent{PointerEventKind::Wheel, Px(0, 0), -1, now}, W, H);
  EXPECT_FLOAT_EQ(scroll->Offset(), 90);
  gestures.Handle(scene, PointerEvent{PointerEventKind::Wheel, Px(300, 0), -1, now}, W, H);
  EXPECT_FLOAT_EQ(scroll->Offset(), 90) << "not over the view";

  // Scrolled by 300, row 5 is inside and row 0 is out.
  scroll->ScrollTo(300);
  ScenePainter::ArrangeLayouts(scene);
  layout = ScenePainter::Layout(scene, W, H);
  EXPECT_TRUE(visible(Row(5)));
  EXPECT_FALSE(visible(Row(0)));
  EXPECT_EQ(ScenePainter::HitTest(scene, Px(0, -50), W, H), Row(5));
}

TEST_F(GestureTest, TheScrollBarShowsWhileMovingAndFadesOut) {
  Image* bar = scroll->scrollBar;
  Drag(Px(0, -100), Px(0, 0), 10);
  Frame();
  EXPECT_TRUE(bar->enabled);
  EXPECT_GT(bar->color.a, 0.5f);
  EXPECT_GT(bar->Object().transform.localPosition.y, 0) << "near the top of the view, as the offset is";
  for (int i = 0; i < 120 && scroll->Velocity() != 0; ++i) Frame();
  for (int i = 0; i < 90; ++i) Frame();  // 1.5 s still
  EXPECT_FALSE(bar->enabled);
}

TEST_F(GestureTest, AModalPanelIsDrawnOverEverythingAndKeepsPressesOffWhatLiesBelow) {
  // A panel at the centre, made before the button that lies under it; "Under" comes later in the
  // hierarchy and would be drawn over the panel without the modal rule.
  scene.BeginBatch();
  GameObject& modal = scene.CreateObject("Modal", scene.Find("Canvas"));
  modal.transform.size = {400, 300};
  modal.AddComponent<Image>();
  int backdrop = 0;
  modal.AddComponent<ModalPanel>().onBackdropPressed = [&] { ++backdrop; };
  GameObject& ok = scene.CreateObject("Ok", &modal);
  ok.transform.localPosition = {0, -100};
  ok.transform.size = {200, 60};
  ok.AddComponent<Image>();
  int oks = 0;
  ok.AddComponent<Button>().AddListener([&] { ++oks; });
  GameObject& under = scene.CreateObject("Under", scene.Find("Canvas"));
  under.transform.size = {700, 100};
  under.AddComponent<Image>();
  int unders = 0;
  under.AddComponent<Button>().AddListener([&] { ++unders; });
  scene.EndBatch();

  auto tap = [&](Vec2 at) {
    Event(PointerEventKind::Down, at);
    Event(PointerEventKind::Up, at);
  };
  tap(Px(0, 0));                       // the panel, over "Under"
  tap(Px(300, 0));                     // "Under", outside the panel: the backdrop
  tap(Px(0, -100));                    // the panel's own button
  Drag(Px(0, 100), Px(-200, 100), 5);  // no swipe of the page from the panel
  EXPECT_EQ(unders, 0);
  EXPECT_EQ(backdrop, 1);
  EXPECT_EQ(oks, 1);
  EXPECT_TRUE(swiped.empty());

  auto layout = ScenePainter::Layout(scene, W, H);
  std::size_t underAt = 0, modalAt = 0;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i].widget == under.GetComponent<Image>()) underAt = i;
    if (layout[i].widget == modal.GetComponent<Image>()) modalAt = i;
  }
  EXPECT_GT(modalAt, underAt) << "drawn after what lies below it";

  modal.SetActive(false);
  tap(Px(300, 0));
  EXPECT_EQ(unders, 1) << "closed, the panel no longer takes presses";
}

// Draws the scene into a software surface and returns the pixel at `at`.
std::vector<std::uint8_t> Pixel(Scene& scene, Vec2 at) {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  std::vector<std::uint8_t> px;
  {
    Renderer renderer(sdl, FontPath);
    ScenePainter::Paint(scene, renderer);
    auto all = renderer.ReadPixels();
    std::size_t i = (static_cast<std::size_t>(at.y) * W + static_cast<std::size_t>(at.x)) * 4;
    px.assign(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(i) + 4);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
  return px;
}

TEST_F(GestureTest, AnImageWhollyOffScreenIsNotDrawnAndOneReachingOnScreenIs) {
  GameObject& page = scene.CreateObject("NextPage", shell);
  page.transform.size = {720, 1280};
  Image& picture = page.AddComponent<Image>();
  picture.texture = Texture::Solid(4, 4, 200, 40, 40);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    Renderer renderer(sdl, FontPath);
    // The pages either side of the one shown, each just touching its edge; then one slid 20 units in.
    for (auto [x, drawn] : {std::pair{720.0f, false}, std::pair{-720.0f, false}, std::pair{700.0f, true}}) {
      page.transform.localPosition = {x, 0};
      ScenePainter::Paint(scene, renderer);
      renderer.EndFrame();
      EXPECT_EQ(renderer.UploadCount(), drawn ? 1u : 0u) << x;
      if (drawn) {
        EXPECT_EQ(renderer.ReadPixels()[(static_cast<std::size_t>(H / 2) * W + W - 1) * 4], 200) << x;
      }
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST_F(GestureTest, AListSlidOffScreenDrawsNothingButTheBackdropOfAPanelOpenInItAndDrawsAgainWhenBack) {
  for (int i = 0; i < 20; ++i) static_cast<Image*>(Row(i))->color = {0.2f, 0.9f, 0.3f, 1};
  GameObject& view = *scene.Find("View");
  const Vec2 rowAt = Px(0, 50);
  const std::vector<std::uint8_t> shellColour{26, 26, 51, 255}, rowColour{51, 230, 77, 255};
  EXPECT_EQ(Pixel(scene, rowAt), rowColour);
  view.transform.localPosition = {720, 0};  // the page beside the one shown
  EXPECT_EQ(Pixel(scene, rowAt), shellColour);

  scene.BeginBatch();
  GameObject& panel = scene.CreateObject("Panel", scene.Find("Row3"));
  panel.transform.size = {100, 100};
  panel.AddComponent<ModalPanel>().backdrop = {0.9f, 0.2f, 0.1f, 1};
  scene.EndBatch();
  EXPECT_EQ(Pixel(scene, rowAt), (std::vector<std::uint8_t>{230, 51, 26, 255})) << "the backdrop covers the screen";
  panel.SetActive(false);
  view.transform.localPosition = {0, 0};
  EXPECT_EQ(Pixel(scene, rowAt), rowColour);
}

TEST_F(GestureTest, ATextWhollyOffScreenIsNotRenderedAndOneWhoseShadowOrSlackReachesOnIs) {
  GameObject& label = scene.CreateObject("Beside", shell);
  label.transform.size = {200, 40};
  Text& text = label.AddComponent<Text>();
  text.text = "Fly your NFT through the market";  // wraps to two lines in 200 units
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    Renderer renderer(sdl, FontPath);
    DrawList list;
    renderer.Record(&list);
    struct Case {
      float gap;  // units between the screen's right edge and the box's left edge
      Vec2 shadow;
      bool elide;
      int copies;
    };
    for (const Case& c : {Case{2, {}, false, 0}, Case{-1, {}, false, 1}, Case{2, {-6, 0}, false, 2},
                          Case{2, {6, 0}, false, 0}, Case{2, {}, true, 1}, Case{60, {}, true, 0}}) {
      label.transform.localPosition = {360 + c.gap + 100, 0};
      text.shadowOffset = c.shadow;
      text.elide = c.elide;
      ScenePainter::Paint(scene, renderer);
      renderer.Present();
      renderer.EndFrame();
      int copies = 0;
      for (const auto& call : list.frames[list.frames.size() - 2]) copies += call.kind == DrawList::Kind::Copy;
      EXPECT_EQ(copies, c.copies) << "gap " << c.gap << ", shadow " << c.shadow.x << ", elided " << c.elide;
    }
    renderer.Record(nullptr);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}

TEST_F(GestureTest, DisabledAndHeldButtonsAreDrawnDifferentlyIndicatorsKeepTheirColours) {
  Button* row = scene.Find("Row0")->GetComponent<Button>();
  row->Object().GetComponent<Image>()->color = {0.3f, 0.8f, 0.4f, 1};
  Vec2 at = Px(0, 150);
  auto enabled = Pixel(scene, at);
  row->interactable = false;
  auto disabled = Pixel(scene, at);
  EXPECT_NE(enabled, disabled);
  EXPECT_LT(disabled[1], enabled[1]) << "dimmed";
  Event(PointerEventKind::Down, at);
  EXPECT_FALSE(row->held) << "no press look on a disabled button";
  Event(PointerEventKind::Up, at);
  EXPECT_TRUE(pressed.empty());

  row->interactable = true;
  Event(PointerEventKind::Down, at);
  auto held = Pixel(scene, at);
  EXPECT_NE(held, enabled);
  EXPECT_NE(held, disabled);
  Event(PointerEventKind::Up, at);

  row->interactable = false;
  row->dimWhenDisabled = false;
  EXPECT_EQ(Pixel(scene, at), enabled) << "a lamp is not a control and keeps its colour";
}

}  // namespace
}  // namespace vantry::engine
