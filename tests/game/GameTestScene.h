#pragma once
// GameTestScene: a scene stepped frame by frame with a chosen time step, in the engine's frame order, with
// a fresh clock, router and registry for each test.

#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Tweens.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

namespace vantry::testing {

class GameTestScene : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Time::Reset();
    engine::Input::BeginFrame();
    ServiceFactory::Instance().Reset();
    ServiceFactory::Instance().SetScene(&scene);
    scene.BeginBatch();
    router = &scene.CreateObject("MessageRouter").AddComponent<MessageRouter>();
    scene.EndBatch();
  }
  void TearDown() override {
    engine::Time::SetTimeScale(1);
    engine::Input::BeginFrame();
  }
  // One frame of `dt` unscaled seconds; `tap` presses the space key in its input phase.
  void Frame(float dt = 1.0f / 60, bool tap = false) {
    engine::Time::BeginFrame(dt);
    engine::Input::BeginFrame();
    if (tap) engine::Input::PressSpace();
    engine::Engine::Simulate(scene);
    scene.EndOfFrame();
  }
  void Frames(int n, float dt = 1.0f / 60) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }

  engine::Scene scene;
  MessageRouter* router = nullptr;
};

}  // namespace vantry::testing
