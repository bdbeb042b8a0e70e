#pragma once
// Application: process-wide facilities for game code — the persistent data folder, opening a URL,
// audio, quitting. Set up by the engine at start. Main thread only.

#include <filesystem>
#include <functional>
#include <map>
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

  // ---- attention ----
  // The game has the player's attention while its window is shown and focused and (in the browser) its
  // page is visible; phone games pause when it goes. Back ends report the window; the browser build calls
  // SetPageVisible from its page-visibility hook. Listeners run on every change, on the main thread.
  using FocusListener = std::function<void(bool focused)>;
  static bool Focused() { return _windowFocused && _pageVisible; }
  static void SetWindowFocused(bool focused) { Change(_windowFocused, focused); }
  static void SetPageVisible(bool visible) { Change(_pageVisible, visible); }
  static int AddFocusListener(FocusListener listener);
  static void RemoveFocusListener(int id) { Listeners().erase(id); }

 private:
  static inline std::filesystem::path _dataPath;
  static inline Platform* _platform = nullptr;
  static inline bool _quitRequested = false;
  static inline bool _windowFocused = true;
  static inline bool _pageVisible = true;
  static inline int _nextListener = 1;
  static std::map<int, FocusListener>& Listeners();
  static void Change(bool& flag, bool value);
};

}  // namespace vantry::engine
