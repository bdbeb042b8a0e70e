#pragma once
// SceneRunner: a scene stepped like the engine does (fixed 1/60 s frames), with the main loop's network
// completions, for tests of services that live on scene objects. Records every notice raised on the
// router. Frames can be paced to real time, so waits on a real peer (the dev node's commitment delays)
// behave as in the game.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/DiskStorage.h"
#include "core/MainLoop.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Tweens.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

namespace vantry::testing {

class SceneRunner {
 public:
  SceneRunner() {
    engine::Time::Reset();
    ServiceFactory::Instance().Reset();
    ServiceFactory::Instance().SetScene(&scene);
    scene.BeginBatch();
    router = &scene.CreateObject("MessageRouter").AddComponent<MessageRouter>();
  }
  ~SceneRunner() {
    ServiceFactory::Instance().Reset();
    if (_platform) engine::Application::SetPlatform(nullptr);
  }

  // Gives the scene's code a headless platform whose data folder, and preferences file "prefs.json", are
  // in `folder` (as the game's are in its data folder). Call before building the scene.
  void UseDataFolder(const std::filesystem::path& folder) {
    _platform = std::make_unique<engine::HeadlessPlatform>(64, 64, "");
    _platform->UseStorage(std::make_unique<core::DiskStorage>(folder), nullptr, "prefs.json");
    engine::Application::SetPlatform(_platform.get());
  }

  // Ends the creation batch opened by the constructor (add service objects before) and runs one frame.
  void Start() {
    scene.EndBatch();
    router->AddHandler(
        Handler<ShowBlimpMessage>::From([this](const ShowBlimpMessage& m) { notices.push_back(m.BlimpText); }));
    Frame();
  }

  void Frame() {
    engine::Time::BeginFrame(1.0f / 60);
    core::MainLoop::Main().RunOnce(engine::Time::UnscaledNow());
    engine::Engine::Simulate(scene);
    scene.EndOfFrame();
  }

  // Steps frames until `done` holds or `timeoutSeconds` of real time pass. With `realTime`, frames are
  // paced at 60 a second, the time between them spent on network work as the desktop loop does;
  // otherwise they run as fast as they can (sleeping briefly so peers can answer).
  bool RunUntil(const std::function<bool()>& done, double timeoutSeconds, bool realTime = true) {
    auto start = std::chrono::steady_clock::now();
    auto next = start;
    while (!done()) {
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(timeoutSeconds)) return false;
      if (realTime) {
        next += std::chrono::microseconds(16667);
        core::MainLoop::Main().Idle(std::chrono::duration<double>(next - std::chrono::steady_clock::now()).count());
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      Frame();
    }
    return true;
  }

  // Runs a task to its end, stepping frames.
  template <class T>
  T Await(core::Task<T> task, double timeoutSeconds = 30) {
    RunUntil([&] { return task.IsDone(); }, timeoutSeconds);
    if (!task.IsDone()) throw std::runtime_error("task did not finish in time");
    return task.Result();
  }

  std::size_t Count(const std::string& notice) const {
    std::size_t n = 0;
    for (auto& s : notices) n += s == notice;
    return n;
  }

 private:
  std::unique_ptr<engine::HeadlessPlatform> _platform;  // before the scene, so it outlives the scene's objects

 public:
  engine::Scene scene;
  MessageRouter* router = nullptr;
  std::vector<std::string> notices;
};

}  // namespace vantry::testing
