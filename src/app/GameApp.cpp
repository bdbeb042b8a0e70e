#include "app/GameApp.h"

#include <SDL.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/AutomationDriver.h"
#include "app/GameScene.h"
#include "app/Settings.h"
#include "core/DeepLinkChannel.h"
#include "core/DeepLinkInbox.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/Task.h"
#include "engine/DesktopUrlOpener.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/SdlPlatform.h"

#ifndef VANTRY_ASSETS_DIR
#define VANTRY_ASSETS_DIR "assets"
#endif

namespace vantry::app {

namespace {

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void SetUpProcess(const Settings& settings) {
  core::Log::SetMainThread(std::this_thread::get_id());
  core::Log::SetFile(settings.dataDir / "vantry.log");
}

// The desktop's URL opener and storage: the data folder, and the preferences file's folder when that is
// elsewhere. Reads the preferences.
void UseDesktopServices(engine::Platform& platform, const Settings& settings) {
  // Headless runs open nothing unless told which program to use.
  platform.UseUrlOpener(std::make_unique<engine::DesktopUrlOpener>(
      SplitWords(settings.Get("open-url-command", settings.headless ? "" : "xdg-open")), !settings.headless));
  auto data = std::make_unique<core::DiskStorage>(settings.dataDir);
  std::unique_ptr<core::DiskStorage> preferenceFolder;
  if (settings.prefsFile.parent_path() != settings.dataDir)
    preferenceFolder = std::make_unique<core::DiskStorage>(settings.prefsFile.parent_path());
  // Temporary files of a game that was killed while saving (one may be a copy of the keystore).
  data->RemoveStaleTemporaries();
  if (preferenceFolder) preferenceFolder->RemoveStaleTemporaries();
  platform.UseStorage(std::move(data), std::move(preferenceFolder), settings.prefsFile.filename().string());
}

std::unique_ptr<engine::Platform> MakePlatform(const Settings& settings, std::string& error) {
  std::string font = settings.Get("font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  if (settings.headless) return std::make_unique<engine::HeadlessPlatform>(settings.width, settings.height, font);
  std::string audio = settings.Get("assets", VANTRY_ASSETS_DIR) + "/audio";
  auto opened = engine::SdlPlatform::Open("Vantry", settings.width, settings.height, font, audio);
  if (!opened) {
    error = opened.Error();
    return nullptr;
  }
  return std::move(opened).Value();
}

}  // namespace

// A second start with a redirect URL hands it to the running game. True when that worked.
bool HandedToRunningGame(const Settings& settings) {
  std::string url = settings.Get("deep-link");
  if (url.empty()) return false;
  auto sent = core::DeepLinkChannel::Send(settings.Get("deep-link-socket", core::DeepLinkChannel::DefaultPath()), url);
  return static_cast<bool>(sent);
}

// Listens for redirects while the game runs; a URL given on the command line is the first one.
void ReceiveDeepLinks(const Settings& settings, core::DeepLinkChannel& channel) {
  std::string socket = settings.Get("deep-link-socket", core::DeepLinkChannel::DefaultPath());
  if (auto listening = channel.Listen(socket); !listening)
    core::Log::Warning("Wallet redirects will not reach this game: " + listening.Error());
  else
    core::Log::Info("Wallet redirects reach this game at " + socket);
  core::MainLoop::Main().AddPoller([&channel] {
    channel.Poll([](const std::string& url) {
      // The query carries the wallet's encrypted answer: log only where it points.
      core::Log::Info("Wallet redirect received: " + url.substr(0, url.find('?')));
      core::DeepLinkInbox::Main().Deliver(url);
    });
  });
  if (std::string url = settings.Get("deep-link"); url.rfind(core::DeepLinkChannel::Scheme, 0) == 0)
    core::DeepLinkInbox::Main().Deliver(url);
}

int RunGame(int argc, const char* const* argv) {
  auto loaded = Settings::Load(argc, argv);
  if (!loaded) {
    std::cerr << "vantry: " << loaded.Error() << "\n";
    return 2;
  }
  const Settings& settings = loaded.Value();
  if (settings.help) {
    std::cout << Settings::Usage();
    return 0;
  }
  if (settings.automation && !settings.headless) {
    std::cerr << "vantry: --automation needs --headless\n";
    return 2;
  }
  if (HandedToRunningGame(settings)) return 0;
  SetUpProcess(settings);
  for (auto& warning : settings.warnings) core::Log::Warning(warning);
  core::DeepLinkChannel deepLinks;
  ReceiveDeepLinks(settings, deepLinks);
  std::string error;
  auto platform = MakePlatform(settings, error);
  if (!platform) {
    core::Log::Error("The game cannot start: " + error);
    return 1;
  }
  UseDesktopServices(*platform, settings);
  engine::HeadlessPlatform* headless = dynamic_cast<engine::HeadlessPlatform*>(platform.get());
  int code = 0;
  {
    engine::Engine engine(std::move(platform));
    SceneHandles handles = BuildGameScene(engine.GetScene(), settings);
    core::Log::Info("Game started; data folder " + settings.dataDir.string());
    // One frame so every component has started (and subscribed) before the first command or input.
    engine.Step(engine::Engine::FixedStep);
    // Benchmarks time the start-up up to this line.
    if (!settings.headless) core::Log::Info("First frame shown");
    if (settings.automation) {
      AutomationDriver driver(engine, *headless, handles);
      for (auto& hook : handles.automationHooks) hook(driver);
      code = driver.Run(std::cin, std::cout);
    } else {
      // "quit-after-frames" (a count; none: run until closed) ends a windowed run early, for benchmarks.
      code = engine.Run(std::strtol(settings.Get("quit-after-frames", "0").c_str(), nullptr, 10));
    }
    if (auto saved = engine.GetPlatform().Preferences().Save(); !saved)
      core::Log::Warning("Preferences could not be saved: " + saved.Error());
  }
  // The loop has stopped for good: requests still waiting (an answer, a timer, the wallet app) never
  // finish, so their frames are freed here rather than left behind.
  core::DestroyWaitingTasks();
  SDL_Quit();
  return code;
}

}  // namespace vantry::app
