#include "engine/SdlPlatform.h"

#include <algorithm>

#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"

namespace vantry::engine {

core::Result<std::unique_ptr<SdlPlatform>> SdlPlatform::Open(const std::string& title, int width, int height,
                                                             std::string fontPath, std::string audioFolder) {
  // Software drawing: no GPU needed, and pictures are byte-identical with the headless back end.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return core::Fail(std::string("cannot start video: ") + SDL_GetError());
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && usable.w > 0) {
    float fit = std::min({1.0f, static_cast<float>(usable.w) / static_cast<float>(width),
                          static_cast<float>(usable.h) / static_cast<float>(height)});
    width = static_cast<int>(static_cast<float>(width) * fit);
    height = static_cast<int>(static_cast<float>(height) * fit);
  }
  std::unique_ptr<SdlPlatform> p(new SdlPlatform());
  p->_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (!p->_window) return core::Fail(std::string("cannot open a window: ") + SDL_GetError());
  p->_sdlRenderer = SDL_CreateRenderer(p->_window, -1, SDL_RENDERER_SOFTWARE);
  if (!p->_sdlRenderer) return core::Fail(std::string("cannot create a renderer: ") + SDL_GetError());
  p->_renderer = std::make_unique<Renderer>(p->_sdlRenderer, std::move(fontPath));
  p->_audio = std::make_unique<MixerAudio>(std::move(audioFolder));
  return p;
}

SdlPlatform::~SdlPlatform() {
  _renderer.reset();
  _audio.reset();
  if (_sdlRenderer) SDL_DestroyRenderer(_sdlRenderer);
  if (_window) SDL_DestroyWindow(_window);
}

bool SdlPlatform::PollInput() {
  Input::BeginFrame();
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
          Input::PressPointer({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
      case SDL_FINGERDOWN:
        Input::PressPointer({e.tfinger.x * static_cast<float>(Width()), e.tfinger.y * static_cast<float>(Height())});
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) Input::PressSpace();
        break;
      default: break;
    }
  }
  return open;
}

void SdlPlatform::Present() {
  _renderer->Present();
  _renderer->EndFrame();
}

core::Status SdlPlatform::Screenshot(Scene& scene, const std::string& path) {
  ScenePainter::Paint(scene, *_renderer);
  return _renderer->SavePng(path);
}

int SdlPlatform::Width() const { return _renderer->Width(); }
int SdlPlatform::Height() const { return _renderer->Height(); }

}  // namespace vantry::engine
