/*
 * Runs overlap triggers, buttons and hit testing, vertical layout, alpha tweens and the preference
 * store against small scenes or a temporary folder. Trigger contacts reach the tests through a
 * recorder component that appends to one shared list, which is why a trigger test empties the list
 * before building its scene. Triggers and tweens advance when a test calls ProcessTriggers or
 * Step, so the number of calls is part of what is checked. The store tests go through real files,
 * reading them back with a second store or directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/AtomicFile.h"
#include "core/DiskStorage.h"
#include "engine/BoxTrigger.h"
#include "engine/PreferenceStore.h"
#include "engine/Scene.h"
#include "engine/ScenePainter.h"
#include "engine/Time.h"
#include "engine/Tweens.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

std::vector<std::string> contacts;

class ContactRecorder : public Component {
 public:
  // The receiver is written first, so one contact between two recorded boxes gives two entries
  // whose order shows which side was told first.
  void OnTriggerEnter2D(BoxTrigger& other) override {
    contacts.push_back(Object().Name() + "<-" + other.Object().Name());
  }
};

// Only a box with a KinematicBody counts as moving. The scene owns the object; callers keep the
// reference to move it between passes.
GameObject& Box(Scene& scene, const std::string& name, Vec2 at, bool moving) {
  GameObject& o = scene.CreateObject(name);
  o.transform.localPosition = at;
  o.AddComponent<BoxTrigger>();
  o.AddComponent<ContactRecorder>();
  if (moving) o.AddComponent<KinematicBody>();
  return o;
}

TEST(BoxTriggerTest, ContactIsReportedOnceMovingSideFirstAndAgainAfterSeparating) {
  contacts.clear();
  Scene scene;
  scene.BeginBatch();
  GameObject& wall = Box(scene, "Wall", {0, 0}, false);
  GameObject& bird = Box(scene, "Bird", {5, 0}, true);
  Box(scene, "Ground", {0.5f, 0}, false);  // fixed against fixed never reports
  scene.EndBatch();
  scene.ProcessTriggers();
  EXPECT_TRUE(contacts.empty());
  // At 0.6 the bird overlaps Wall (0.6 apart) and Ground (0.1 apart). Two contacts with two
  // receivers make four entries, and the second pass must add none.
  bird.transform.localPosition = {0.6f, 0};
  scene.ProcessTriggers();
  scene.ProcessTriggers();
  EXPECT_EQ(contacts, (std::vector<std::string>{"Bird<-Wall", "Wall<-Bird", "Bird<-Ground", "Ground<-Bird"}));
  contacts.clear();
  // The pass at the far position is what ends the old contacts; without it the return would count
  // as the same touch and report nothing.
  bird.transform.localPosition = {5, 0};
  scene.ProcessTriggers();
  bird.transform.localPosition = {0, 0.9f};
  scene.ProcessTriggers();
  EXPECT_EQ(contacts.front(), "Bird<-Wall");
  (void)wall;
}

TEST(BoxTriggerTest, RotatedBoxesUseTheirTurnedOutline) {
  contacts.clear();
  Scene scene;
  scene.BeginBatch();
  GameObject& a = Box(scene, "A", {0, 0}, true);
  GameObject& b = Box(scene, "B", {1.1f, 0}, false);
  scene.EndBatch();
  scene.ProcessTriggers();
  EXPECT_TRUE(contacts.empty()) << "axis-aligned unit boxes 1.1 apart do not touch";
  a.transform.localRotation = 45;  // its corner now reaches 0.707 to the right
  // Half a diagonal plus half a side is 0.707 + 0.5 = 1.207, so boxes 1.15 apart touch now
  // although 1.1 was too far before the turn.
  b.transform.localPosition = {1.15f, 0};
  scene.ProcessTriggers();
  EXPECT_EQ(contacts.size(), 2u);
}

TEST(WidgetTest, ButtonsObeyActivityInteractabilityAndTheirGroups) {
  Scene scene;
  scene.BeginBatch();
  GameObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  GameObject& panel = scene.CreateObject("Panel", &canvas);
  CanvasGroup& group = panel.AddComponent<CanvasGroup>();
  GameObject& buttonObject = scene.CreateObject("Button", &panel);
  buttonObject.transform.size = {200, 100};
  buttonObject.AddComponent<Image>();
  Button& button = buttonObject.AddComponent<Button>();
  scene.EndBatch();
  int presses = 0;
  button.AddListener([&] { ++presses; });

  EXPECT_TRUE(button.Press());
  // Each condition is switched off while the others hold, so a refused press points at that
  // condition alone. The final count of 1 shows that refused presses never reach the listener.
  group.interactable = false;
  EXPECT_FALSE(button.Press());
  group.interactable = true;
  button.interactable = false;
  EXPECT_FALSE(button.Press());
  button.interactable = true;
  panel.SetActive(false);
  EXPECT_FALSE(button.Press());
  EXPECT_EQ(presses, 1);

  panel.SetActive(true);
  // 720x1280 output: canvas units are pixels, centre at (360, 640).
  EXPECT_EQ(ScenePainter::HitTest(scene, {360, 640}, 720, 1280), buttonObject.GetComponent<Image>());
  // The button is 100 high around y 640, covering 590 to 690, so 500 misses it.
  EXPECT_EQ(ScenePainter::HitTest(scene, {360, 500}, 720, 1280), nullptr);
  group.blocksRaycasts = false;
  EXPECT_EQ(ScenePainter::HitTest(scene, {360, 640}, 720, 1280), nullptr);
}

TEST(WidgetTest, VerticalLayoutStacksActiveChildrenFromTheTop) {
  Scene scene;
  GameObject& list = scene.CreateObject("List");
  list.transform.size = {400, 500};
  auto& layout = list.AddComponent<VerticalLayout>();
  layout.spacing = 10;
  for (const char* n : {"a", "b", "c"}) scene.CreateObject(n, &list).transform.size = {400, 50};
  list.Children()[1]->SetActive(false);
  layout.Arrange();
  // The top edge is at 250, so the first 50-high child is centred at 225. The inactive child takes
  // neither height nor spacing: 250 - 50 - 10 - 25 = 165 for the third.
  EXPECT_FLOAT_EQ(list.Children()[0]->transform.localPosition.y, 225);
  EXPECT_FLOAT_EQ(list.Children()[2]->transform.localPosition.y, 165);
}

TEST(TweensTest, AlphaReachesItsTargetInScaledTimeAndStopsWithItsTarget) {
  Scene scene;
  GameObject& o = scene.CreateObject("Fade");
  CanvasGroup& group = o.AddComponent<CanvasGroup>();
  group.alpha = 0;
  bool done = false;
  Tweens::Alpha(group, 1, 0.5f, [&] { done = true; });
  Tweens::Step(0.25f);
  EXPECT_NEAR(group.alpha, 0.5f, 1e-5);
  // A step of zero is what a paused game delivers: the tween neither advances nor finishes.
  Tweens::Step(0);
  EXPECT_FALSE(done);
  // The steps now add up to 0.55 of 0.5 seconds; alpha must stop at exactly 1, and the finished
  // tween must leave the static list.
  Tweens::Step(0.3f);
  EXPECT_FLOAT_EQ(group.alpha, 1);
  EXPECT_TRUE(done);
  EXPECT_EQ(Tweens::Count(), 0u);
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  // The process id keeps simultaneous runs apart, and clearing the folder first drops what an
  // aborted run left. The storage is optional because its folder is known only here.
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vantry-prefs-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    file = dir / "prefs.json";
    files.emplace(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir, file;
  std::optional<core::DiskStorage> files;
};

TEST_F(PreferenceStoreTest, SavedValuesComeBackAndKindsStayApart) {
  PreferenceStore store;
  store.Open(*files, "prefs.json");
  store.SetInt("HighestScore", 42);
  store.SetString("SelectedNft", "Abc");
  store.SetString("Gone", "x");
  store.DeleteKey("Gone");
  ASSERT_TRUE(store.Save());
  // A second store can only know what reached the disk, so these reads prove the save and not the
  // first store's memory.
  PreferenceStore again;
  again.Open(*files, "prefs.json");
  EXPECT_EQ(again.GetInt("HighestScore"), 42);
  EXPECT_EQ(again.GetString("SelectedNft"), "Abc");
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_EQ(again.GetInt("SelectedNft", -1), -1) << "a text is not read as a number";
  EXPECT_EQ(again.GetString("HighestScore", "none"), "none");
}

TEST_F(PreferenceStoreTest, UnreadableFileIsSetAsideNotLost) {
  ASSERT_TRUE(core::WriteFileAtomically(file, "{not json"));
  PreferenceStore store;
  store.Open(*files, "prefs.json");
  EXPECT_TRUE(store.Entries().empty());
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".corrupt"));
  store.SetInt("HighestScore", 1);
  ASSERT_TRUE(store.Save());
  // The set-aside copy must keep its original bytes even after a later save has written a new
  // prefs.json.
  EXPECT_EQ(*core::ReadWholeFile(file.string() + ".corrupt"), "{not json");
}

}  // namespace
}  // namespace vantry::engine
