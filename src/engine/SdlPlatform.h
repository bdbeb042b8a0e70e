#pragma once
// SdlPlatform: the desktop back end — an SDL window with a software renderer, mouse, wheel, touch and
// keyboard input, window focus, SDL_mixer audio (silent when there is no device). The browser build uses it
// too, drawing into a BrowserCanvas instead of SDL's window framebuffer.

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "engine/Geometry.h"
#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/SecretText.h"

namespace vantry::engine {

class Scene;
class BrowserCanvas;

class SdlPlatform final : public Platform {
 public:
  // Opens the window (`width` × `height`, shrunk to fit the display keeping its aspect).
  static core::Result<std::unique_ptr<SdlPlatform>> Open(const std::string& title, int width, int height,
                                                         std::string fontPath, std::string audioFolder,
                                                         MixerAudio::Opening audio = MixerAudio::Opening::Now);
  ~SdlPlatform() override;

  bool Headless() const override { return false; }
  bool PollInput() override;
  Renderer* FrameRenderer() override { return _renderer.get(); }
  void Present() override;
  core::Status Screenshot(Scene& scene, const std::string& path) override;
  AudioBackend& Audio() override { return *_audio; }
  // Opens the audio device of an Opening::Later platform (see MixerAudio::OpenDevice).
  void OpenAudioDevice() { _audio->OpenDevice(); }
  int Width() const override;
  int Height() const override;
  // Automation's input, delivered in the next frame's input phase: a press at the window's centre, and
  // pointer events in window pixels.
  void QueueTap() { ++_taps; }
  void QueuePointer(const PointerEvent& event) { _queued.push_back(event); }
  void QueueText(std::string_view text) { _text.Append(text); }
  SDL_Window* Window() { return _window; }

 private:
  SdlPlatform() = default;
  // Tells SDL, or the page, about this frame's text fields (see TextInput).
  void FollowTextFields();
  SDL_Window* _window = nullptr;
  int _taps = 0;
  std::vector<PointerEvent> _queued;
  SecretText _text;                      // typed text not yet delivered (may be a password)
  SDL_Renderer* _sdlRenderer = nullptr;  // the window's (desktop); owned by `_canvas` in the page
#ifdef __EMSCRIPTEN__
  std::unique_ptr<BrowserCanvas> _canvas;
#endif
  std::unique_ptr<Renderer> _renderer;
  std::unique_ptr<MixerAudio> _audio;
  std::optional<SDL_FingerID> _finger;  // the touch that is the pointer
  bool _textInputOn = false;            // a field takes the typed text, as last told
#ifdef __EMSCRIPTEN__
  std::vector<Box> _fieldsShown;  // the fields as last told to the page
#else
  SDL_Rect _textRect{};  // the focused field's rectangle, as last told to SDL
#endif
};

}  // namespace vantry::engine
