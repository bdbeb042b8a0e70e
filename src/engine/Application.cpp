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

bool Application::IsHeadless() { return !_platform || _platform->Headless(); }

}  // namespace vantry::engine
