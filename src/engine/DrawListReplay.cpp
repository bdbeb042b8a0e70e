/*
 * Replays recorded drawing calls through a plain SDL renderer. The constructor turns each picture
 * into a texture, and each call of Frame issues one recorded frame's calls in order, then moves on
 * to the next.
 */
#include "engine/DrawListReplay.h"

namespace vantry::engine {

DrawListReplay::DrawListReplay(SDL_Renderer* sdl, const DrawList& list) : _sdl(sdl), _list(list) {
  for (const auto& p : list.pictures) {
    SDL_Texture* t = SDL_CreateTexture(sdl, p.format, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
    if (t) SDL_UpdateTexture(t, nullptr, p.pixels.data(), p.width * 4);
    // A texture that could not be made is stored as null, so that the indexes still match those of
    // the list's pictures.
    _textures.push_back(t);
  }
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
}

DrawListReplay::~DrawListReplay() {
  for (SDL_Texture* t : _textures)
    if (t) SDL_DestroyTexture(t);
}

void DrawListReplay::Frame() {
  if (_list.frames.empty()) return;
  for (const DrawList::Call& c : _list.frames[_next]) {
    switch (c.kind) {
      case DrawList::Kind::Clear:
        SDL_SetRenderDrawColor(_sdl, c.r, c.g, c.b, c.a);
        SDL_RenderClear(_sdl);
        break;
      case DrawList::Kind::Fill:
        SDL_SetRenderDrawColor(_sdl, c.r, c.g, c.b, c.a);
        SDL_SetRenderDrawBlendMode(_sdl, c.blend);
        SDL_RenderFillRectF(_sdl, &c.rect);
        break;
      case DrawList::Kind::Copy: {
        SDL_Texture* t = _textures[static_cast<std::size_t>(c.picture)];
        // Set again for each copy, as calls that share a picture may differ in tint, alpha or
        // blending.
        SDL_SetTextureColorMod(t, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t, c.a);
        SDL_SetTextureBlendMode(t, c.blend);
        if (c.turned)
          SDL_RenderCopyExF(_sdl, t, nullptr, &c.rect, c.angle, nullptr, c.flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
        else
          SDL_RenderCopyF(_sdl, t, nullptr, &c.rect);
        break;
      }
      case DrawList::Kind::Clip: {
        // The casts cut off fractions: an x of 10.9 becomes 10.
        SDL_Rect r{static_cast<int>(c.rect.x), static_cast<int>(c.rect.y), static_cast<int>(c.rect.w),
                   static_cast<int>(c.rect.h)};
        SDL_RenderSetClipRect(_sdl, c.clipped ? &r : nullptr);
        break;
      }
      case DrawList::Kind::Present: SDL_RenderPresent(_sdl); break;
    }
  }
  // Wraps round at the end: three frames play as 0, 1, 2, 0.
  _next = (_next + 1) % _list.frames.size();
}

}  // namespace vantry::engine
