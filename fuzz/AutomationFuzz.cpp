// libFuzzer target: the automation protocol's command reader, over the real game scene (headless). Each
// input is one command line; the answer is always one JSON object line with "ok". Commands whose purpose
// is to spend real time or write files (wait, screenshot, quit) and long runs of frames are skipped: they
// are bounded by the reader, and would only slow the search down.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AutomationDriver.h"
#include "app/GameScene.h"
#include "app/Settings.h"
#include "core/DiskStorage.h"
#include "engine/DesktopUrlOpener.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"

namespace {

using namespace vantry;

struct Game {
  std::filesystem::path folder;
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<app::AutomationDriver> driver;

  Game() {
    folder = std::filesystem::temp_directory_path() / ("vantry-automation-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string dir = folder.string();
    const char* argv[] = {"vantry",    "--headless", "--automation",      "--data-dir",
                          dir.c_str(), "--rpc",      "http://127.0.0.1:9"};
    auto settings = app::Settings::Load(7, argv);
    if (!settings) __builtin_trap();
    auto platform =
        std::make_unique<engine::HeadlessPlatform>(settings->width, settings->height, settings->Get("font"));
    // As the headless game: opens no URL, keeps its files in the data folder.
    platform->UseUrlOpener(std::make_unique<engine::DesktopUrlOpener>(std::vector<std::string>{}, false));
    platform->UseStorage(std::make_unique<core::DiskStorage>(settings->dataDir), nullptr,
                         settings->prefsFile.filename().string());
    auto* headless = platform.get();
    engine = std::make_unique<engine::Engine>(std::move(platform));
    app::SceneHandles handles = app::BuildGameScene(engine->GetScene(), *settings);
    engine->Step(engine::Engine::FixedStep);
    driver = std::make_unique<app::AutomationDriver>(*engine, *headless, handles);
    for (auto& hook : handles.automationHooks) hook(*driver);
  }
};

bool Skipped(const nlohmann::json& command) {
  if (!command.is_object() || !command.contains("cmd") || !command["cmd"].is_string()) return false;
  const std::string cmd = command["cmd"];
  if (cmd == "wait" || cmd == "screenshot" || cmd == "quit") return true;
  auto large = [&](const char* key, double most) {
    return command.contains(key) && command[key].is_number() && command[key].get<double>() > most;
  };
  return large("frames", 120) || large("seconds", 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Game game;
  const std::string line(reinterpret_cast<const char*>(data), size);
  if (line.find('\n') != std::string::npos) return 0;  // the protocol is one command per line
  if (Skipped(nlohmann::json::parse(line, nullptr, false))) return 0;
  const std::string answer = game.driver->Handle(line);
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("ok") || !parsed["ok"].is_boolean()) __builtin_trap();
  return 0;
}
