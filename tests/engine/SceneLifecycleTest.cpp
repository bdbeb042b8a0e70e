/*
 * Pins down the order in which a scene creates, wakes, enables, starts, updates and destroys its
 * components, and how coroutine routines fit into its frames. Recorder components append their
 * steps to one shared journal, which the tests compare with an exact sequence. Scenes are built
 * between BeginBatch and EndBatch, then driven by Frame, which advances the clock, simulates and
 * ends the frame. Tests that care only about later steps clear the journal after the setup.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace vantry::engine {
namespace {

// Shared by all recorders in the process, so SetUp empties it before each test.
std::vector<std::string> journal;

// Writes every lifecycle step it receives into the journal as "<object>.<step>".
class Recorder : public Component {
 public:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Note(const std::string& step) { journal.push_back(Object().Name() + "." + step); }
};

class SceneLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    Time::Reset();
  }
  // The clock moves first, so that the simulation sees this frame's time; removal of destroyed
  // objects waits for EndOfFrame. The default step makes 60 frames one second.
  void Frame(float dt = 1.0f / 60) {
    Time::BeginFrame(dt);
    Engine::Simulate(scene);
    scene.EndOfFrame();
  }
  Scene scene;
};

TEST_F(SceneLifecycleTest, CreatesAllBeforeAwakeAndAwakesAllBeforeEnable) {
  scene.BeginBatch();
  auto& a = scene.CreateObject("A");
  a.AddComponent<Recorder>();
  auto& b = scene.CreateObject("B");
  b.SetActive(false);
  b.AddComponent<Recorder>();
  auto& c = scene.CreateObject("C", &a);
  c.AddComponent<Recorder>();
  EXPECT_TRUE(journal.empty()) << "nothing runs while the batch is open";
  scene.EndBatch();
  // The order is that of creation, not of the tree: C is a child of A yet wakes after B. B is
  // inactive, so it wakes but is not enabled.
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "B.Awake", "C.Awake", "A.OnEnable", "C.OnEnable"}));
}

TEST_F(SceneLifecycleTest, StartRunsOnceJustBeforeTheFirstUpdate) {
  scene.BeginBatch();
  scene.CreateObject("A").AddComponent<Recorder>();
  scene.EndBatch();
  journal.clear();
  Frame();
  Frame();
  EXPECT_EQ(journal, (std::vector<std::string>{"A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));
}

TEST_F(SceneLifecycleTest, LaterActivationStartsBeforeTheNextFrameAndReactivationReEnables) {
  scene.BeginBatch();
  auto& panel = scene.CreateObject("P");
  panel.SetActive(false);
  panel.AddComponent<Recorder>();
  scene.EndBatch();
  Frame();
  journal.clear();
  // The object woke with the batch, so only OnEnable is still due here; Start waits for the next
  // frame.
  panel.SetActive(true);
  Frame();
  // No frame runs between these two calls or after them, so the last two journal entries come from
  // the calls themselves.
  panel.SetActive(false);
  panel.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"P.OnEnable", "P.Start", "P.Update", "P.LateUpdate", "P.OnDisable",
                                               "P.OnEnable"}));
}

TEST_F(SceneLifecycleTest, ActivatingAParentEnablesActiveDescendantsOnly) {
  scene.BeginBatch();
  auto& root = scene.CreateObject("R");
  root.SetActive(false);
  scene.CreateObject("Kid", &root).AddComponent<Recorder>();
  auto& off = scene.CreateObject("Off", &root);
  // Its own flag stays off when the root is switched on, so its recorder must stay silent.
  off.SetActive(false);
  off.AddComponent<Recorder>();
  scene.EndBatch();
  journal.clear();
  root.SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"Kid.OnEnable"}));
}

TEST_F(SceneLifecycleTest, DisabledComponentSkipsFrameStepsButKeepsRoutines) {
  scene.BeginBatch();
  auto& o = scene.CreateObject("A");
  auto& rec = o.AddComponent<Recorder>();
  scene.EndBatch();
  int ticks = 0;
  // The lambda takes its state as a parameter rather than a capture: the closure is a temporary
  // that dies after this statement, while parameters live in the coroutine's own frame.
  rec.StartRoutine([](int& n) -> Routine {
    for (;;) {
      ++n;
      co_await NextFrame{};
    }
  }(ticks));
  rec.enabled = false;
  journal.clear();
  Frame();
  Frame();
  EXPECT_TRUE(journal.empty());
  // One tick from StartRoutine, which runs the routine up to its first wait, and one from each of
  // the two frames.
  EXPECT_EQ(ticks, 3);
}

TEST_F(SceneLifecycleTest, DeactivationStopsRoutines) {
  scene.BeginBatch();
  auto& o = scene.CreateObject("A");
  auto& rec = o.AddComponent<Recorder>();
  scene.EndBatch();
  bool finished = false;
  rec.StartRoutine([](bool& done) -> Routine {
    co_await WaitSeconds{0.05f};
    done = true;
  }(finished));
  Frame();
  // Switching off and straight on again must not revive the routine, even though no frame passes
  // in between.
  o.SetActive(false);
  o.SetActive(true);
  // Ten frames are about 0.17 s, well past the 0.05 s wait, so a surviving routine would have
  // finished.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(finished);
  EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneLifecycleTest, ScaledWaitsFreezeAtTimeScaleZero) {
  scene.BeginBatch();
  auto& rec = scene.CreateObject("A").AddComponent<Recorder>();
  scene.EndBatch();
  bool finished = false;
  rec.StartRoutine([](bool& done) -> Routine {
    co_await WaitSeconds{0.5f};
    done = true;
  }(finished));
  Time::SetTimeScale(0);
  // 120 frames would be 2 s at normal speed, four times the wait.
  for (int i = 0; i < 120; ++i) Frame();
  EXPECT_FALSE(finished);
  Time::SetTimeScale(1);
  // 29 / 60 is about 0.483 s. The thirtieth frame lands on 0.5 s, where float rounding may fall
  // just short, so two more frames are run before the routine must be done.
  for (int i = 0; i < 29; ++i) Frame();
  EXPECT_FALSE(finished) << "29 frames are less than 0.5 s";
  Frame();
  Frame();
  EXPECT_TRUE(finished);
}

TEST_F(SceneLifecycleTest, RoutineAwaitsAnotherRoutine) {
  scene.BeginBatch();
  auto& rec = scene.CreateObject("A").AddComponent<Recorder>();
  scene.EndBatch();
  std::vector<int> order;
  auto inner = [](std::vector<int>& out) -> Routine {
    out.push_back(1);
    co_await NextFrame{};
    out.push_back(2);
  };
  // The inner routine's maker is passed by value, so it is kept in the outer coroutine's frame.
  rec.StartRoutine([](std::vector<int>& out, auto make) -> Routine {
    co_await make(out);
    out.push_back(3);
  }(order, inner));
  // The inner routine has already run to its first wait inside StartRoutine.
  EXPECT_EQ(order, (std::vector<int>{1}));
  Frame();
  Frame();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// An awaitable the test completes by hand, standing in for a network answer.
struct Gate {
  // Holds one coroutine only: a second one suspending here would overwrite the first.
  coro::coroutine_handle<> waiter;
  // Never ready, so an awaiting task always suspends and hands over its handle.
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) { waiter = h; }
  void await_resume() const noexcept {}
};

TEST_F(SceneLifecycleTest, RoutineAwaitsTasksNamedOrTemporaryAndResumesInItsOwnStep) {
  scene.BeginBatch();
  auto& rec = scene.CreateObject("A").AddComponent<Recorder>();
  scene.EndBatch();
  Gate gate;
  auto answer = [](Gate& g, int v) -> core::Task<int> {
    co_await g;
    co_return v;
  };
  std::vector<int> got;
  rec.StartRoutine([](Gate& g, auto make, std::vector<int>& out) -> Routine {
    auto named = make(g, 1);
    out.push_back(co_await named);
    out.push_back(co_await make(g, 2));
  }(gate, answer, got));
  Frame();
  EXPECT_TRUE(got.empty());
  // The exchange empties the gate before resuming, so the handle of a finished task is not left
  // there to be resumed twice.
  std::exchange(gate.waiter, {}).resume();  // the first task completes outside the routine step
  EXPECT_TRUE(got.empty()) << "the routine resumes in the next routine phase, not inside the completion";
  // This frame delivers 1 and carries the routine on into the second task, which suspends on the
  // gate again; only then is there a waiter for the next resume.
  Frame();
  EXPECT_EQ(got, (std::vector<int>{1}));
  std::exchange(gate.waiter, {}).resume();
  Frame();
  EXPECT_EQ(got, (std::vector<int>{1, 2}));
  EXPECT_EQ(scene.RoutineCount(), 0u);
}

TEST_F(SceneLifecycleTest, DestroyRemovesAtEndOfFrameAndStopsRoutines) {
  scene.BeginBatch();
  auto& o = scene.CreateObject("A");
  auto& rec = o.AddComponent<Recorder>();
  scene.CreateObject("Child", &o).AddComponent<Recorder>();
  scene.EndBatch();
  rec.StartRoutine([]() -> Routine {
    for (;;) co_await NextFrame{};
  }());
  Frame();
  journal.clear();
  scene.Destroy(o);
  // Routines stop at the call to Destroy, before any frame has ended.
  EXPECT_EQ(scene.RoutineCount(), 0u);
  EXPECT_EQ(scene.Find("A"), nullptr) << "a destroyed object is not found";
  Frame();
  // A whole frame ran after Destroy, yet no Update or LateUpdate appears. The parent goes through
  // both of its steps before the child.
  EXPECT_EQ(journal, (std::vector<std::string>{"A.OnDisable", "A.OnDestroy", "Child.OnDisable", "Child.OnDestroy"}));
  EXPECT_TRUE(scene.Objects().empty());
}

TEST_F(SceneLifecycleTest, InstantiateRunsCreationRulesForTheNewSubtree) {
  scene.BeginBatch();
  auto& root = scene.CreateObject("Root");
  scene.EndBatch();
  Template recipe = [](Scene& s, GameObject* parent) -> GameObject& {
    auto& item = s.CreateObject("Item", parent);
    item.AddComponent<Recorder>();
    s.CreateObject("Label", &item).AddComponent<Recorder>();
    return item;
  };
  // No batch is open here, yet the whole new subtree wakes before any of it is enabled, just as in
  // a batch.
  GameObject& made = scene.Instantiate(recipe, &root);
  EXPECT_EQ(made.Parent(), &root);
  EXPECT_EQ(journal, (std::vector<std::string>{"Item.Awake", "Label.Awake", "Item.OnEnable", "Label.OnEnable"}));
}

TEST_F(SceneLifecycleTest, FindsByNameAndPath) {
  scene.BeginBatch();
  auto& a = scene.CreateObject("Screen");
  auto& b = scene.CreateObject("Other");
  scene.CreateObject("Button", &a);
  auto& hidden = scene.CreateObject("Button", &b);
  hidden.SetActive(false);
  scene.EndBatch();
  // The flag restricts the search to active objects: one of the two buttons is hidden, so 1 with
  // it and 2 without.
  EXPECT_EQ(scene.FindAll("Button", true).size(), 1u);
  EXPECT_EQ(scene.FindAll("Button", false).size(), 2u);
  EXPECT_EQ(scene.FindAll("Other/Button", false).front(), &hidden);
  // Find passes over inactive objects, so the path that FindAll has just resolved gives null here.
  EXPECT_EQ(scene.Find("Other/Button"), nullptr);
  EXPECT_EQ(scene.FindAll("Nope/Button", false).size(), 0u);
}

}  // namespace
}  // namespace vantry::engine
