#pragma once
// Application: process-wide facilities for game code — the data folder's files, the preference store,
// opening a URL, audio, quitting — served by the platform the engine runs on. Without a platform (scene
// tests), files and preferences are kept in memory only and URLs are recorded. Main thread only.

#include <functional>
#include <map>
#include <string>

#include "engine/Geometry.h"

namespace vantry::core {
class Storage;
}

namespace vantry::engine {

class AudioBackend;
class Platform;
class PreferenceStore;
class UrlOpener;

class Application {
 public:
  // The persistent data folder (NFT cache, keystore, wallet session), on paths relative to it.
  static core::Storage& DataFiles();
  static PreferenceStore& Preferences();
  static void OpenURL(const std::string& url);
  static UrlOpener& Urls();
  static AudioBackend& Audio();
  static bool IsHeadless();
  // The output's size in pixels (720 x 1280 without a platform).
  static Vec2 ScreenSize();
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
  static inline Platform* _platform = nullptr;
  static inline bool _quitRequested = false;
  static inline bool _windowFocused = true;
  static inline bool _pageVisible = true;
  static inline int _nextListener = 1;
  static std::map<int, FocusListener>& Listeners();
  static void Change(bool& flag, bool value);
};

}  // namespace vantry::engine
