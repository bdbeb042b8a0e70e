#pragma once
// Application: process-wide facilities for game code — the persistent data folder, opening a URL,
// audio, quitting. Set up by the engine at start. Main thread only.

#include <filesystem>
#include <string>

namespace vantry::engine {

class AudioBackend;
class Platform;

class Application {
 public:
  static const std::filesystem::path& PersistentDataPath() { return _dataPath; }
  static void SetPersistentDataPath(std::filesystem::path path) { _dataPath = std::move(path); }
  static void OpenURL(const std::string& url);
  static AudioBackend& Audio();
  static bool IsHeadless();
  // Ends the frame loop after the current frame; preferences are saved on the way out.
  static void Quit() { _quitRequested = true; }
  static bool QuitRequested() { return _quitRequested; }
  static void SetPlatform(Platform* platform) { _platform = platform; }

 private:
  static inline std::filesystem::path _dataPath;
  static inline Platform* _platform = nullptr;
  static inline bool _quitRequested = false;
};

}  // namespace vantry::engine
