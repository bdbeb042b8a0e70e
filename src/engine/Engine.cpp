/*
 * Drives one frame at a time over the platform and the scene. Step sets the clock and reads input
 * before any scene code runs, then simulates, paints when the platform offers a renderer, and lets
 * the scene finish the frame. Run repeats Step and fills what remains of each 1/60 s.
 */
#include "engine/Engine.h"

#include <SDL.h>

#include <algorithm>

#include "core/MainLoop.h"
#include "engine/Application.h"
#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Tweens.h"
#include "engine/Widgets.h"

namespace vantry::engine {

Engine::Engine(std::unique_ptr<Platform> platform) : _platform(std::move(platform)) {
  Application::SetPlatform(_platform.get());
}

// The body runs before the members go, so Application drops its pointer while the platform still
// exists.
Engine::~Engine() { Application::SetPlatform(nullptr); }

bool Engine::Step(float realDt) {
  // A 2 s stall counts as 0.1 s, so the simulation never takes a huge step.
  Time::BeginFrame(_platform->Headless() ? FixedStep : std::clamp(realDt, 0.0f, 0.1f));
  bool open = _platform->PollInput();
  if (!Input::PointerEvents().empty()) _gestures.Process(_scene, _platform->Width(), _platform->Height());
  core::MainLoop::Main().RunOnce(Time::UnscaledNow());
  Simulate(_scene);
  if (Renderer* renderer = _platform->FrameRenderer()) {
    ScenePainter::Paint(_scene, *renderer);
    _platform->Present();
  }
  _scene.EndOfFrame();
  return open && !Application::QuitRequested();
}

void Engine::Simulate(Scene& scene) {
  scene.ProcessTriggers();
  scene.RunUpdates();
  scene.RunRoutines(Time::DeltaTime());
  scene.RunLateUpdates();
  Tweens::Step(Time::DeltaTime());
}

int Engine::Run(long maxFrames) {
  Uint64 last = SDL_GetPerformanceCounter();
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  for (long frame = 0; maxFrames <= 0 || frame < maxFrames; ++frame) {
    Uint64 now = SDL_GetPerformanceCounter();
    float dt = static_cast<float>(static_cast<double>(now - last) / frequency);
    last = now;
    if (!Step(dt)) return 0;
    // Measured from the frame's start: 5 ms leaves room for a deferred picture, 10 ms only for
    // idling, 20 ms for neither.
    double spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    // With half the frame to spare, one picture made for a later screen is drawn ahead of its first show.
    if (spent < FixedStep / 2 && Texture::DrawNextDeferred())
      spent = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency;
    // The rest of the frame goes to the network: completions and their continuations run as they arrive.
    if (spent < FixedStep) core::MainLoop::Main().Idle(FixedStep - spent);
  }
  return 0;
}

}  // namespace vantry::engine
