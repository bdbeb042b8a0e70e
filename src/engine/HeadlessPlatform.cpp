/*
 * Stands in for a window by replaying queued input and drawing only on request. Queues filled
 * between frames are emptied into Input by PollInput, while Screenshot paints into a memory
 * surface.
 */
#include "engine/HeadlessPlatform.h"

#include "engine/Input.h"
#include "engine/Renderer.h"
#include "engine/ScenePainter.h"
#include "engine/TextInput.h"
#include "engine/TextLayout.h"

namespace vantry::engine {

HeadlessPlatform::HeadlessPlatform(int width, int height, std::string fontPath)
    : _width(width), _height(height), _fontPath(std::move(fontPath)) {
  TextLayout::SetFontPath(_fontPath);
}

HeadlessPlatform::~HeadlessPlatform() {
  // Users go before what they use: the Renderer, then the SDL renderer, then its surface.
  _renderer.reset();
  if (_sdlRenderer) SDL_DestroyRenderer(_sdlRenderer);
  if (_surface) SDL_FreeSurface(_surface);
}

bool HeadlessPlatform::PollInput() {
  Input::BeginFrame();
  TextInput::BeginFrame(_width, _height);
  // One tap is delivered per frame, so three queued taps take three frames; pointer events all
  // arrive together.
  if (_taps > 0) {
    --_taps;
    Input::PressPointer({static_cast<float>(_width) / 2, static_cast<float>(_height) / 2});
  }
  for (const PointerEvent& e : _pointer) Input::AddPointerEvent(e);
  _pointer.clear();
  Input::AddTypedText(_text.Text());
  _text.Clear();
  if (_spaces > 0) {
    --_spaces;
    Input::PressSpace();
  }
  return true;
}

core::Status HeadlessPlatform::Screenshot(Scene& scene, const std::string& path) {
  // Built on the first screenshot and reused by later ones.
  if (!_renderer) {
    _surface = SDL_CreateRGBSurfaceWithFormat(0, _width, _height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!_surface) return core::Fail(SDL_GetError());
    _sdlRenderer = SDL_CreateSoftwareRenderer(_surface);
    if (!_sdlRenderer) return core::Fail(SDL_GetError());
    _renderer = std::make_unique<Renderer>(_sdlRenderer, _fontPath);
  }
  ScenePainter::Paint(scene, *_renderer);
  auto status = _renderer->SavePng(path);
  _renderer->EndFrame();
  return status;
}

}  // namespace vantry::engine
