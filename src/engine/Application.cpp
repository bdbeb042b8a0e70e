/*
 * Storage, preferences, URLs and audio come from the platform if one is set, else from one shared
 * set of in-memory objects, so callers need no null check. The pointer is read at each call, so a
 * reference fetched before SetPlatform keeps pointing at the earlier source. Window focus and page
 * visibility are two flags that listeners see as one state.
 */
#include "engine/Application.h"

#include "core/MemoryStorage.h"
#include "engine/AudioBackend.h"
#include "engine/Platform.h"

namespace vantry::engine {

namespace {
// What code running without a platform gets: a platform's defaults, kept in memory.
class NoPlatform {
 public:
  static NoPlatform& Get() {
    static NoPlatform none;
    return none;
  }
  RecordingAudio audio;
  RecordingUrlOpener urls;
  core::MemoryStorage files;
  PreferenceStore preferences;
};
}  // namespace

core::Storage& Application::DataFiles() { return _platform ? _platform->Data() : NoPlatform::Get().files; }

PreferenceStore& Application::Preferences() {
  return _platform ? _platform->Preferences() : NoPlatform::Get().preferences;
}

void Application::OpenURL(const std::string& url) { Urls().Open(url); }

UrlOpener& Application::Urls() { return _platform ? _platform->Urls() : NoPlatform::Get().urls; }

AudioBackend& Application::Audio() { return _platform ? _platform->Audio() : NoPlatform::Get().audio; }

std::map<int, Application::FocusListener>& Application::Listeners() {
  static std::map<int, FocusListener> listeners;
  return listeners;
}

int Application::AddFocusListener(FocusListener listener) {
  // Ids count up and are not reused, so a stale id cannot remove a later listener.
  int id = _nextListener++;
  Listeners()[id] = std::move(listener);
  return id;
}

void Application::Change(bool& flag, bool value) {
  // With the page already hidden, losing window focus leaves Focused() false and calls nobody.
  bool before = Focused();
  flag = value;
  if (Focused() == before) return;
  auto listeners = Listeners();  // a listener may remove itself
  for (auto& [id, l] : listeners) l(Focused());
}

bool Application::IsHeadless() { return !_platform || _platform->Headless(); }

Vec2 Application::ScreenSize() {
  if (!_platform) return {720, 1280};
  return {static_cast<float>(_platform->Width()), static_cast<float>(_platform->Height())};
}

}  // namespace vantry::engine
