#pragma once
// Engine: runs the frame loop over a platform and a scene, in this order each frame:
//   1 time (real dt × time scale; fixed 1/60 s headless)   2 input (taps, drags and wheel on the interface)
//   3 network completions, dispatcher actions, timers      4 trigger contacts that began
//   5 Start / Update   6 routines   7 LateUpdate   8 tweens   9 drawing   10 end of frame (destruction)
// Main thread only. `Step` is the one frame step; a browser build would call it from its frame callback.

#include <memory>
#include <string>

#include "core/Result.h"
#include "engine/Platform.h"
#include "engine/PointerGestures.h"
#include "engine/Scene.h"

namespace vantry::engine {

class Engine {
 public:
  static constexpr float FixedStep = 1.0f / 60.0f;

  explicit Engine(std::unique_ptr<Platform> platform);
  ~Engine();

  Scene& GetScene() { return _scene; }
  Platform& GetPlatform() { return *_platform; }

  // One frame. `realDt`: real seconds since the last frame (the headless platform uses FixedStep).
  // Returns false once the game should end (window closed or Quit).
  bool Step(float realDt);
  // The scene's part of a frame (phases 4 to 8: trigger contacts, Start/Update, routines, LateUpdate,
  // tweens) with the frame's scaled time; the caller begins the frame and ends it with scene.EndOfFrame().
  // Tests that step a scene by hand use it too, so every stepper keeps the engine's order.
  static void Simulate(Scene& scene);
  // Desktop loop: steps at up to 60 frames a second until the end (or `maxFrames` frames when positive),
  // spending the time between frames in the main loop's Idle (network work as it arrives); returns the
  // exit code.
  int Run(long maxFrames = 0);
  core::Status Screenshot(const std::string& path) { return _platform->Screenshot(_scene, path); }

 private:
  std::unique_ptr<Platform> _platform;
  Scene _scene;
  PointerGestures _gestures;
};

}  // namespace vantry::engine
