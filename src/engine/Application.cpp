#include "engine/Application.h"

#include "engine/AudioBackend.h"
#include "engine/Platform.h"
#include "engine/UrlOpener.h"

namespace vantry::engine {

void Application::OpenURL(const std::string& url) { UrlOpener::Main().Open(url); }

AudioBackend& Application::Audio() {
  static RecordingAudio none;
  return _platform ? _platform->Audio() : none;
}

std::map<int, Application::FocusListener>& Application::Listeners() {
  static std::map<int, FocusListener> listeners;
  return listeners;
}

int Application::AddFocusListener(FocusListener listener) {
  int id = _nextListener++;
  Listeners()[id] = std::move(listener);
  return id;
}

void Application::Change(bool& flag, bool value) {
  bool before = Focused();
  flag = value;
  if (Focused() == before) return;
  auto listeners = Listeners();  // a listener may remove itself
  for (auto& [id, l] : listeners) l(Focused());
}

bool Application::IsHeadless() { return !_platform || _platform->Headless(); }

}  // namespace vantry::engine
