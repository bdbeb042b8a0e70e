// The cost of one frame of the real game scene, with the autopilot flying (and restarting) on a fixed
// course seed: the simulation alone as the headless back end runs it, and the simulation plus drawing
// into a 720 × 1280 software renderer as the desktop back end draws.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameScene.h"
#include "app/Settings.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"

namespace {

using namespace vantry;

const char* const Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The game's scene on a headless engine, its autopilot on, warmed up into a run.
struct Game {
  Game() {
    core::Log::SetStderrLevel(core::LogLevel::Warning);
    auto dir = std::filesystem::temp_directory_path() / "vantry-bench";
    std::filesystem::create_directories(dir);
    std::vector<std::string> args{"vantry", "--headless", "--data-dir", dir.string(), "--autopilot", "--seed", "1"};
    std::vector<const char*> argv;
    for (auto& a : args) argv.push_back(a.c_str());
    auto settings = app::Settings::Load(static_cast<int>(argv.size()), argv.data());
    auto platform = std::make_unique<engine::HeadlessPlatform>(720, 1280, Font);
    platform->UseStorage(std::make_unique<core::DiskStorage>(dir), nullptr, "prefs.json");
    engine = std::make_unique<engine::Engine>(std::move(platform));
    handles = app::BuildGameScene(engine->GetScene(), settings.Value());
    for (int i = 0; i < 600; ++i) engine->Step(engine::Engine::FixedStep);  // past the demo's press of play
  }
  std::unique_ptr<engine::Engine> engine;
  app::SceneHandles handles;
};

void SimulationFrame(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.engine->Step(engine::Engine::FixedStep);
}
BENCHMARK(SimulationFrame)->Unit(benchmark::kMicrosecond);

void SimulationAndDrawingFrame720x1280(benchmark::State& state) {
  Game game;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
  {
    engine::Renderer renderer(sdl, Font);
    for (auto _ : state) {
      game.engine->Step(engine::Engine::FixedStep);
      engine::ScenePainter::Paint(game.engine->GetScene(), renderer);
      renderer.Present();
      renderer.EndFrame();
    }
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(surface);
}
BENCHMARK(SimulationAndDrawingFrame720x1280)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
