#include "engine/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string fontPath) : _renderer(renderer), _fontPath(std::move(fontPath)) {
  if (!TTF_WasInit()) TTF_Init();
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

Renderer::~Renderer() {
  for (auto& [k, u] : _uploads) SDL_DestroyTexture(u.texture);
  for (auto& [k, t] : _texts) SDL_DestroyTexture(t.texture);
  for (auto& [k, f] : _fonts)
    if (f) TTF_CloseFont(f);
}

int Renderer::Width() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(_renderer, &w, &h);
  return w;
}

int Renderer::Height() const {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(_renderer, &w, &h);
  return h;
}

void Renderer::Clear(Color c) {
  SDL_SetRenderDrawColor(_renderer, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
  SDL_RenderClear(_renderer);
}

Renderer::Uploaded* Renderer::Upload(const std::shared_ptr<Texture>& texture) {
  auto it = _uploads.find(texture->Serial());
  if (it != _uploads.end()) return &it->second;
  SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, texture->Width(),
                                     texture->Height());
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, texture->Pixels().data(), texture->Width() * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  const auto& px = texture->Pixels();
  bool opaque = true;
  for (std::size_t i = 3; i < px.size() && opaque; i += 4) opaque = px[i] == 255;
  return &_uploads.emplace(texture->Serial(), Uploaded{texture, t, opaque}).first->second;
}

void Renderer::DrawTexture(const std::shared_ptr<Texture>& texture, Box dst, float angle, Color tint, bool flipX) {
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return;
  Uploaded* u = Upload(texture);
  if (!u) return;
  SDL_Texture* t = u->texture;
  SDL_SetTextureColorMod(t, Channel(tint.r), Channel(tint.g), Channel(tint.b));
  SDL_SetTextureAlphaMod(t, Channel(tint.a));
  // Opaque pictures are copied without blending: the software renderer's blended copy is several times
  // slower, and full-screen backgrounds are drawn every frame.
  bool plain = u->opaque && Channel(tint.a) == 255 && angle == 0;
  SDL_SetTextureBlendMode(t, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_FRect rect{dst.center.x - dst.size.x / 2, dst.center.y - dst.size.y / 2, dst.size.x, dst.size.y};
  // The plain copy when nothing turns: the software renderer's turned copy builds a temporary image of
  // the whole destination first.
  if (angle == 0 && !flipX)
    SDL_RenderCopyF(_renderer, t, nullptr, &rect);
  else
    SDL_RenderCopyExF(_renderer, t, nullptr, &rect, angle, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Renderer::FillRect(Box dst, Color c) {
  const Uint8 alpha = Channel(c.a);
  SDL_SetRenderDrawColor(_renderer, Channel(c.r), Channel(c.g), Channel(c.b), alpha);
  // An opaque fill is the same picture unblended, and SDL's software renderer then fills rows instead of
  // blending pixel by pixel (for the page's framebuffer format it has no fast blending path at all).
  SDL_SetRenderDrawBlendMode(_renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_FRect rect{dst.center.x - dst.size.x / 2, dst.center.y - dst.size.y / 2, dst.size.x, dst.size.y};
  SDL_RenderFillRectF(_renderer, &rect);
}

void Renderer::SetClip(const Box* clip) {
  if (!clip) {
    SDL_RenderSetClipRect(_renderer, nullptr);
    return;
  }
  int left = static_cast<int>(std::floor(clip->center.x - clip->size.x / 2));
  int top = static_cast<int>(std::floor(clip->center.y - clip->size.y / 2));
  int right = static_cast<int>(std::ceil(clip->center.x + clip->size.x / 2));
  int bottom = static_cast<int>(std::ceil(clip->center.y + clip->size.y / 2));
  SDL_Rect rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
  SDL_RenderSetClipRect(_renderer, &rect);
}

TTF_Font* Renderer::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  auto it = _fonts.find(key);
  if (it != _fonts.end()) return it->second;
  TTF_Font* f = TTF_OpenFont(_fontPath.c_str(), pixelSize);
  if (f && bold) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
  if (!f && _fonts.empty()) core::Log::Warning("The font " + _fontPath + " cannot be used: " + TTF_GetError());
  _fonts[key] = f;
  return f;
}

void Renderer::DrawText(const std::string& text, int pixelSize, bool bold, Color color, Box dst, TextAlign align,
                        bool wrap) {
  if (text.empty() || pixelSize <= 0) return;
  std::uint32_t packed = static_cast<std::uint32_t>(Channel(color.r)) << 24 | Channel(color.g) << 16 |
                         Channel(color.b) << 8 | Channel(color.a);
  // 0 in the key: one line, unwrapped.
  const int wrapWidth = wrap ? std::max(1, static_cast<int>(dst.size.x)) : 0;
  auto key = std::make_tuple(text, pixelSize, bold, packed, wrapWidth);
  auto it = _texts.find(key);
  if (it == _texts.end()) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return;
    SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), 255};
    SDL_Surface* s = wrap ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(wrapWidth))
                          : TTF_RenderUTF8_Blended(font, text.c_str(), c);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(_renderer, s);
    CachedText cached{t, s->w, s->h, true};
    SDL_FreeSurface(s);
    if (!t) return;
    SDL_SetTextureAlphaMod(t, Channel(color.a));
    it = _texts.emplace(key, cached).first;
  }
  it->second.used = true;
  float w = static_cast<float>(it->second.w), h = static_cast<float>(it->second.h);
  float left = align == TextAlign::Left    ? dst.center.x - dst.size.x / 2
               : align == TextAlign::Right ? dst.center.x + dst.size.x / 2 - w
                                           : dst.center.x - w / 2;
  SDL_FRect rect{left, dst.center.y - h / 2, w, h};
  SDL_RenderCopyF(_renderer, it->second.texture, nullptr, &rect);
}

void Renderer::Present() { SDL_RenderPresent(_renderer); }

void Renderer::EndFrame() {
  for (auto it = _texts.begin(); it != _texts.end();) {
    if (!it->second.used) {
      SDL_DestroyTexture(it->second.texture);
      it = _texts.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
  for (auto it = _uploads.begin(); it != _uploads.end();) {
    if (it->second.source.expired()) {
      SDL_DestroyTexture(it->second.texture);
      it = _uploads.erase(it);
    } else {
      ++it;
    }
  }
}

std::vector<std::uint8_t> Renderer::ReadPixels() {
  int w = Width(), h = Height();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4);
  return px;
}

core::Status Renderer::SavePng(const std::string& path) {
  int w = Width(), h = Height();
  auto px = ReadPixels();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return core::Fail(SDL_GetError());
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) return core::Fail(std::string("cannot write ") + path + ": " + IMG_GetError());
  return core::Success();
}

}  // namespace vantry::engine
