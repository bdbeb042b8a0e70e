// The small facilities behind the game's look and sound: seeded draws, particles, the animator, camera
// shake, audio sources, float tweens and routine handles.
#include <gtest/gtest.h>

#include "engine/Animator.h"
#include "engine/Application.h"
#include "engine/AudioBackend.h"
#include "engine/AudioSource.h"
#include "engine/CameraShake.h"
#include "engine/Engine.h"
#include "engine/ParticleEmitter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Tweens.h"

namespace vantry::engine {
namespace {

// Steps a Scene by hand with a fixed frame time, so that the expected values can be worked out
// from the number of frames.
class EffectsTest : public ::testing::Test {
 protected:
  // Time is shared by the whole process, so each test starts it afresh.
  void SetUp() override { Time::Reset(); }
  void Frame(float dt = 0.1f) {
    // The clock moves first, because the simulation works with this frame's step; the end-of-frame
    // work comes after it.
    Time::BeginFrame(dt);
    Engine::Simulate(scene);
    scene.EndOfFrame();
  }
  GameObject& Make(const std::string& name) {
    scene.BeginBatch();
    GameObject& o = scene.CreateObject(name);
    scene.EndBatch();
    return o;
  }
  Scene scene;
};

TEST_F(EffectsTest, RandomRangeStaysInsideBothEndsAndASeedRepeatsTheDraws) {
  auto draws = [] {
    // Seeding again inside the lambda makes its second call repeat the same 1000 draws.
    Random::Seed(99);
    std::vector<float> v;
    for (int i = 0; i < 1000; ++i) v.push_back(Random::Range(-2, 3));
    return v;
  };
  auto a = draws();
  EXPECT_EQ(a, draws());
  for (float x : a) {
    EXPECT_GE(x, -2);
    EXPECT_LE(x, 3);
  }
  EXPECT_EQ(Random::Range(4, 4), 4);
  EXPECT_EQ(Random::Range(5, 1), 5) << "an empty range gives its lower end";
}

TEST_F(EffectsTest, ParticlesAreBornByDistanceTravelledTakeTheCurrentColourAndDie) {
  GameObject& o = Make("Emitter");
  ParticleEmitter& e = o.AddComponent<ParticleEmitter>();
  e.rateOverDistance = 10;
  e.lifetime = 0.25f;
  e.startColor = {1, 0, 0, 1};
  Frame();
  EXPECT_TRUE(e.Particles().empty()) << "standing still emits nothing";
  o.transform.localPosition = {0.5f, 0};
  Frame();
  // 0.5 units travelled at 10 particles a unit make 5.
  ASSERT_EQ(e.Particles().size(), 5u);
  EXPECT_EQ(e.Particles().back().position, (Vec2{0.5f, 0})) << "spread along the way, the last at the object";
  e.startColor = {0, 1, 0, 1};
  // 0.05 units are worth half a particle. The remainder has to carry over to the next frame, where
  // another half completes one.
  o.transform.localPosition = {0.55f, 0};
  Frame();
  o.transform.localPosition = {0.6f, 0};  // the half particles add up to one more
  Frame();
  EXPECT_EQ(e.Particles().back().color, (Color{0, 1, 0, 1}));
  EXPECT_EQ(e.Particles().front().color, (Color{1, 0, 0, 1})) << "older particles keep their colour";
  // Three more frames add 0.3 s, which outlasts the 0.25 s lifetime of even the newest particle.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(e.Particles().empty()) << "all past their 0.25 s";
  e.rateOverDistance = 0;
  o.transform.localPosition = {50, 0};
  Frame();
  EXPECT_TRUE(e.Particles().empty());
}

TEST_F(EffectsTest, TheAnimatorEasesItsTargetsScaleTowardsTheParameterAndStopsWhenDisabled) {
  GameObject& o = Make("Animated");
  Animator& a = o.AddComponent<Animator>();
  int id = Animator::StringToHash("Speed");
  EXPECT_EQ(id, Animator::StringToHash("Speed"));
  // The parameter's range 0 to 10 maps to scales (1, 1) to (2, 3), so 5 lies halfway, at (1.5, 2).
  a.scaleMotions.push_back({id, 0, 10, {1, 1}, {2, 3}});
  a.easing = 1000;  // jump straight to the goal
  a.SetFloat(id, 5);
  Frame();
  EXPECT_EQ(o.transform.localScale, (Vec2{1.5f, 2}));
  a.SetFloat(id, 50);  // clamped to the top of the range
  Frame();
  EXPECT_EQ(o.transform.localScale, (Vec2{2, 3}));
  a.enabled = false;
  // An enabled animator would now head back to (1, 1); the scale staying at (2, 3) shows that it
  // no longer runs.
  a.SetFloat(id, 0);
  Frame();
  EXPECT_EQ(o.transform.localScale, (Vec2{2, 3}));
}

TEST_F(EffectsTest, ACameraShakeJittersAroundTheRestPositionAndSettlesBackOnIt) {
  GameObject& o = Make("Camera");
  o.transform.localPosition = {1, 2};
  CameraShake& shake = o.AddComponent<CameraShake>();
  CameraShake::Shake(0.3f, 0.2f);
  EXPECT_FLOAT_EQ(shake.Amount(), 0.2f);
  Frame();
  // One frame of 0.1 s is within the 0.3 s shake, so the offset may be anything up to the amount
  // on either axis.
  Vec2 off = o.transform.localPosition - Vec2{1, 2};
  EXPECT_LE(std::fabs(off.x), 0.2f);
  EXPECT_LE(std::fabs(off.y), 0.2f);
  // These bring the total to 0.5 s, past the end of the shake, and the rest position must return
  // exactly, with no drift left.
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(o.transform.localPosition, (Vec2{1, 2}));
  scene.Destroy(o);
  Frame();
  CameraShake::Shake(1, 1);  // a destroyed shaker is no longer told
}

TEST_F(EffectsTest, AudioSourcesLoopOnTheMusicChannelOrPlayOnceOnTop) {
  AudioBackend& audio = Application::Audio();
  // The backend is shared by the process and may already have played clips, so the test compares
  // against this count.
  std::size_t before = audio.Played().size();
  GameObject& o = Make("Sound");
  AudioSource& music = o.AddComponent<AudioSource>();
  music.clip = {"theme"};
  music.loop = true;
  music.Play();
  EXPECT_EQ(audio.Looping(), "theme");
  EXPECT_EQ(audio.Played().size(), before);
  music.PlayOneShot({"ding"});
  music.PlayOneShot({"ding"});
  // A source without a clip name plays nothing, so three calls add two entries.
  music.PlayOneShot({});
  EXPECT_EQ(audio.Played().size(), before + 2);
}

TEST_F(EffectsTest, FloatTweensLeaveEarlierTweensRunningAndRoutineHandlesTellWhetherTheyRun) {
  GameObject& o = Make("Anchor");
  Component& anchor = o.AddComponent<Component>();
  float a = 0, b = 0;
  int done = 0;
  Tweens::Float(
      anchor, 0, 1, 0.2f, [&](float v) { a = v; }, [&] { ++done; });
  Tweens::Float(
      anchor, 10, 20, 0.4f, [&](float v) { b = v; }, [&] { ++done; });
  // After 0.1 s the first tween is halfway through its 0.2 s, at 0.5, and the second a quarter
  // through its 0.4 s, at 12.5. Neither replaces the other, though they share an anchor.
  Frame();
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_FLOAT_EQ(b, 12.5f);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(done, 2) << "both completions arrive";

  auto wait = []() -> Routine { co_await WaitSeconds{0.15f}; };
  RoutineId id = anchor.StartRoutine(wait());
  EXPECT_TRUE(scene.IsRoutineRunning(id));
  // The wait of 0.15 s is not over after one frame of 0.1 s, so it takes the second to end the
  // routine.
  Frame();
  Frame();
  EXPECT_FALSE(scene.IsRoutineRunning(id));
  // An id of 0 stands for no routine and is reported as not running.
  EXPECT_FALSE(scene.IsRoutineRunning(0));
}

}  // namespace
}  // namespace vantry::engine
