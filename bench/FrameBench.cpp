// The cost of one frame of the real game scene, with the autopilot flying (and restarting) on a fixed
// course seed: the simulation alone as the headless back end runs it, the simulation plus drawing into a
// 720 × 1280 software renderer as the desktop back end draws, and, as the floor, the SDL calls of a recorded
// run of that same frame replayed bare (SDL alone: no scene, no widgets, no caches), with the ratio.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "app/GameScene.h"
#include "app/Settings.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "engine/DrawList.h"
#include "engine/DrawListReplay.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"
#include "engine/Texture.h"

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
    // Every picture made now, as the frame loops draw them ahead, so that no timed frame draws artwork.
    while (engine::Texture::DrawNextDeferred()) {
    }
  }
  std::unique_ptr<engine::Engine> engine;
  app::SceneHandles handles;
};

void SimulationFrame(benchmark::State& state) {
  Game game;
  for (auto _ : state) game.engine->Step(engine::Engine::FixedStep);
}
BENCHMARK(SimulationFrame)->Unit(benchmark::kMicrosecond);

// A 720 × 1280 software renderer over an offscreen surface, as the desktop back end draws.
struct Output {
  Output()
      : surface(SDL_CreateRGBSurfaceWithFormat(0, 720, 1280, 32, SDL_PIXELFORMAT_ABGR8888)),
        sdl(SDL_CreateSoftwareRenderer(surface)) {}
  ~Output() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl;
};

void GameFrame(Game& game, engine::Renderer& renderer) {
  game.engine->Step(engine::Engine::FixedStep);
  engine::ScenePainter::Paint(game.engine->GetScene(), renderer);
  renderer.Present();
  renderer.EndFrame();
}

void SimulationAndDrawingFrame720x1280(benchmark::State& state) {
  Game game;
  Output out;
  engine::Renderer renderer(out.sdl, Font);
  for (auto _ : state) GameFrame(game, renderer);
}
BENCHMARK(SimulationAndDrawingFrame720x1280)->Unit(benchmark::kMillisecond);

// The same frames drawn as the desktop back end draws them into its window (SdlPlatform: a software renderer
// over the window's surface, in the window's pixel format) and presented. Under an X server (bench/web/bench.js
// runs it under Xvfb) the present is SDL's copy of the window surface to the server, waited for; on the dummy
// video driver it does nothing. The label names the driver and the window's format.
struct WindowOutput {
  WindowOutput() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    window = SDL_CreateWindow("frame_bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 720, 1280, 0);
    if (window) sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  ~WindowOutput() {
    if (sdl) SDL_DestroyRenderer(sdl);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
};

void PresentedFrame720x1280(benchmark::State& state) {
  Game game;
  WindowOutput out;
  if (!out.sdl) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  engine::Renderer renderer(out.sdl, Font);
  state.SetLabel(std::string(SDL_GetCurrentVideoDriver()) + ", window " +
                 SDL_GetPixelFormatName(SDL_GetWindowPixelFormat(out.window)));
  for (auto _ : state) GameFrame(game, renderer);
}
BENCHMARK(PresentedFrame720x1280)->Unit(benchmark::kMillisecond);

// The frames of the benchmark above from the same start, recorded: ten seconds of play.
constexpr int RecordedFrames = 600;
const engine::DrawList& RecordedRun() {
  static const engine::DrawList list = [] {
    engine::DrawList l;
    Game game;
    Output out;
    engine::Renderer renderer(out.sdl, Font);
    renderer.Record(&l);
    for (int i = 0; i < RecordedFrames; ++i) GameFrame(game, renderer);
    renderer.Record(nullptr);
    l.frames.pop_back();  // the one begun after the last present
    return l;
  }();
  return list;
}

void BareReplayFrame720x1280(benchmark::State& state) {
  Output out;
  engine::DrawListReplay bare(out.sdl, RecordedRun());
  for (auto _ : state) bare.Frame();
}
BENCHMARK(BareReplayFrame720x1280)->Unit(benchmark::kMillisecond);

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The two side by side on a loaded machine: each game frame followed by the bare replay of the frame it drew
// in the recording (the same seed, the same frame number), CPU time of this thread for each.
void FrameAgainstBareReplay720x1280(benchmark::State& state) {
  const engine::DrawList& list = RecordedRun();
  Game game;
  Output gameOut, bareOut;
  engine::Renderer renderer(gameOut.sdl, Font);
  engine::DrawListReplay bare(bareOut.sdl, list);
  double gameSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    const double t0 = ThreadSeconds();
    GameFrame(game, renderer);
    const double t1 = ThreadSeconds();
    bare.Frame();
    gameSeconds += t1 - t0;
    bareSeconds += ThreadSeconds() - t1;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["game_ms"] = gameSeconds / n * 1e3;
  state.counters["bare_ms"] = bareSeconds / n * 1e3;
  state.counters["ratio"] = gameSeconds / bareSeconds;
}
BENCHMARK(FrameAgainstBareReplay720x1280)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(RecordedFrames)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // Another output format (bench/web/bench.js reads JSON) is Google Benchmark's own report, alone.
  bool console = true;
  for (int i = 1; i < argc; ++i)
    console = console && (std::strncmp(argv[i], "--benchmark_format=", 19) != 0 ||
                          std::strcmp(argv[i], "--benchmark_format=console") == 0);
  benchmark::Initialize(&argc, argv);
  if (!console) {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  CpuTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  for (const auto& [name, counters] : times.counters) {
    if (name.rfind("FrameAgainstBareReplay720x1280", 0) != 0 || name.find("_median") == std::string::npos) continue;
    std::printf(
        "gameplay frame 720x1280 %.3f ms beside the bare replay of its own draw calls %.3f ms (CPU, medians of 5 "
        "interleaved runs of %d frames): %.2fx (target <= 1.1x)\n",
        counters.at("game_ms").value, counters.at("bare_ms").value, RecordedFrames, counters.at("ratio").value);
  }
  benchmark::Shutdown();
}
