#pragma once
// Platform: the back end under the engine — window or none, input, drawing, audio, and the platform's
// services: opening URLs, the data folder's files and the preference store's file.
// SdlPlatform is the desktop's; HeadlessPlatform runs without a window at fixed steps for tests and
// automation. Whoever creates a platform gives it its URL opener and storages (the desktop's are
// DesktopUrlOpener and core::DiskStorage; a browser's open pages with window.open and keep files in
// IndexedDB); until then it records URLs and has no files. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/Storage.h"
#include "engine/AudioBackend.h"
#include "engine/PreferenceStore.h"
#include "engine/UrlOpener.h"

namespace vantry::engine {

class Renderer;
class Scene;

class Platform {
 public:
  Platform();
  virtual ~Platform();
  virtual bool Headless() const = 0;
  // Fills this frame's Input. Returns false when the user closed the window.
  virtual bool PollInput() = 0;
  // The renderer to draw this frame into, or null when frames are not drawn.
  virtual Renderer* FrameRenderer() = 0;
  virtual void Present() = 0;
  // Draws `scene` now and writes the picture as PNG.
  virtual core::Status Screenshot(Scene& scene, const std::string& path) = 0;
  virtual AudioBackend& Audio() = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;

  UrlOpener& Urls() { return *_urls; }
  // The data folder: NFT cache, keystore, wallet session.
  core::Storage& Data() { return *_data; }
  // The preference store, read from its file when the storages were given.
  PreferenceStore& Preferences() { return _preferences; }

  void UseUrlOpener(std::unique_ptr<UrlOpener> opener) { _urls = std::move(opener); }
  // `data`: the data folder. `preferenceFolder` holds the preference store's file `preferenceFile`
  // (null: the data folder holds it).
  void UseStorage(std::unique_ptr<core::Storage> data, std::unique_ptr<core::Storage> preferenceFolder,
                  const std::string& preferenceFile);

 private:
  std::unique_ptr<UrlOpener> _urls;
  std::unique_ptr<core::Storage> _data;
  std::unique_ptr<core::Storage> _preferenceFolder;
  PreferenceStore _preferences;
};

}  // namespace vantry::engine
