#pragma once
// HeadlessPlatform: no window and no sound device. Frames advance in fixed 1/60 s steps, input comes
// from automation, sounds are recorded, and a screenshot draws the scene into an offscreen software
// renderer of the configured size.

#include <SDL.h>

#include <memory>
#include <string_view>
#include <vector>

#include "engine/Input.h"
#include "engine/Platform.h"
#include "engine/SecretText.h"

namespace vantry::engine {

class HeadlessPlatform final : public Platform {
 public:
  HeadlessPlatform(int width, int height, std::string fontPath);
  ~HeadlessPlatform() override;

  bool Headless() const override { return true; }
  bool PollInput() override;
  Renderer* FrameRenderer() override { return nullptr; }
  void Present() override {}
  core::Status Screenshot(Scene& scene, const std::string& path) override;
  AudioBackend& Audio() override { return _audio; }
  int Width() const override { return _width; }
  int Height() const override { return _height; }

  // A pointer press (or space key) delivered in the next frame's input phase. The plain tap is a press at
  // the centre for the game only; the interface does not see it.
  void QueueTap() { ++_taps; }
  void QueueSpace() { ++_spaces; }
  // A pointer event for the interface, delivered in the next frame's input phase.
  void QueuePointer(const PointerEvent& event) { _pointer.push_back(event); }
  // Typed text (as Input::TypedText spells it), delivered in the next frame's input phase.
  void QueueText(std::string_view text) { _text.Append(text); }

 private:
  int _width, _height;
  std::string _fontPath;
  RecordingAudio _audio;
  int _taps = 0, _spaces = 0;
  std::vector<PointerEvent> _pointer;
  SecretText _text;  // typed text not yet delivered (may be a password)
  SDL_Surface* _surface = nullptr;
  SDL_Renderer* _sdlRenderer = nullptr;
  std::unique_ptr<Renderer> _renderer;
};

}  // namespace vantry::engine
