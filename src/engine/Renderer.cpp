/*
 * Turns pictures, fills and text into SDL render calls and keeps the SDL textures they need from
 * frame to frame. A draw settles a held clear, finds or makes its texture in a cache, sets tint
 * and blend mode on it, and then either BlendBlitter writes the pixels into the output surface or
 * SDL makes the copy. While a DrawList is set, the same calls are appended to it. SDL textures
 * belong to one SDL renderer, so a new output empties the caches. EndFrame has to come after the
 * frame's draws, because it frees the text images and scaled pictures those draws did not mark as
 * used.
 */
#include "engine/Renderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "engine/BlendBlitter.h"
#include "engine/FontFile.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {
// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The clamp comes first because a value
// outside 0 to 255 would not fit the cast.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }
}  // namespace

Renderer::Renderer(SDL_Renderer* renderer, std::string fontPath) : _renderer(renderer), _fontPath(std::move(fontPath)) {
  if (!TTF_WasInit()) TTF_Init();
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

// The SDL renderer has to outlive this object: destroying an SDL renderer also frees its textures,
// which are destroyed here.
Renderer::~Renderer() {
  DropPictures();
  // Font stores null for a size that failed to open, so an entry may have nothing to close.
  for (auto& [k, f] : _fonts)
    if (f) TTF_CloseFont(f);
}

// The old SDL renderer must still exist at this point, since its textures are destroyed first. The
// clip and the blit surface belong to the old output and are forgotten, so SetClip and BlitInto
// have to be called again for the new one. Fonts are not tied to a renderer and stay open.
void Renderer::Retarget(SDL_Renderer* renderer) {
  DropPictures();
  _recorded.clear();
  _renderer = renderer;
  _clipped = false;
  _blitInto = nullptr;
  SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
}

void Renderer::BlitInto(SDL_Surface* surface) { _blitInto = surface; }

// `t` is not drawn here; it only carries the blend mode, tint and alpha, so the caller sets them
// on the texture before calling. A false result means the caller has to make the copy through SDL.
bool Renderer::Blit(const void* pixels, int w, int h, const SDL_FRect& rect, SDL_Texture* t) {
  SDL_BlendMode blend = SDL_BLENDMODE_NONE;
  if (!_blitInto || !pixels || SDL_GetTextureBlendMode(t, &blend) != 0 || blend != SDL_BLENDMODE_BLEND) return false;
  BlendBlitter::Tint tint;
  SDL_GetTextureColorMod(t, &tint.r, &tint.g, &tint.b);
  SDL_GetTextureAlphaMod(t, &tint.a);
  // Whatever SDL still holds is drawn first (the software renderer draws at once; this keeps the order if
  // it ever batches).
  SDL_RenderFlush(_renderer);
  return BlendBlitter::Copy({pixels, w, h}, _blitInto, _clipped ? &_clip : nullptr, rect, tint);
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

// Only stores the colour. A second Clear before any drawing replaces the first, and SDL sees just
// the last one.
void Renderer::Clear(Color c) {
  _clear = {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
  _clearHeld = true;
}

// Runs before the first drawing so that the clear lies beneath it. SDL clears the whole target
// whatever the clip is, so a SetClip made between Clear and that drawing changes nothing.
void Renderer::ClearNow() {
  if (!_clearHeld) return;
  _clearHeld = false;
  SDL_SetRenderDrawColor(_renderer, _clear[0], _clear[1], _clear[2], _clear[3]);
  SDL_RenderClear(_renderer);
  if (_recording) RecordCall({DrawList::Kind::Clear, _clear[0], _clear[1], _clear[2], _clear[3]});
}

// The returned pointer leads into a std::map, whose entries stay in place when others are added.
// It is null when SDL cannot make the texture; nothing is stored then, so the next draw tries
// again. The entry holds the Texture weakly and does not keep it alive.
Renderer::Uploaded* Renderer::Upload(const std::shared_ptr<Texture>& texture) {
  auto it = _uploads.find(texture->Serial());
  if (it != _uploads.end()) return &it->second;
  SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, texture->Width(),
                                     texture->Height());
  if (!t) return nullptr;
  SDL_UpdateTexture(t, nullptr, texture->Pixels().data(), texture->Width() * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  RecordPicture(t, texture->Width(), texture->Height(), SDL_PIXELFORMAT_ABGR8888, texture->Pixels().data(),
                texture->Width() * 4);
  const auto& px = texture->Pixels();
  bool opaque = true;
  // Alpha is every fourth byte starting at index 3. The scan ends at the first one below 255.
  for (std::size_t i = 3; i < px.size() && opaque; i += 4) opaque = px[i] == 255;
  return &_uploads.emplace(texture->Serial(), Uploaded{texture, t, opaque}).first->second;
}

// Chooses between three ways to draw: an unblended copy for an opaque, unturned picture (from a
// kept scaled version where there is one), a blended copy by BlendBlitter, and SDL's own copy for
// the rest. An empty picture or a failed upload returns before the held clear is touched, so the
// clear waits for the next draw.
void Renderer::DrawTexture(const std::shared_ptr<Texture>& texture, Box dst, float angle, Color tint, bool flipX) {
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return;
  Uploaded* u = Upload(texture);
  if (!u) return;
  SDL_Texture* t = u->texture;
  // The modulation stays on the shared texture, so each draw sets it anew. Blit and RecordCopy
  // read it back from there.
  SDL_SetTextureColorMod(t, Channel(tint.r), Channel(tint.g), Channel(tint.b));
  SDL_SetTextureAlphaMod(t, Channel(tint.a));
  // Opaque pictures are copied without blending: the software renderer's blended copy is several times
  // slower, and full-screen backgrounds are drawn every frame.
  bool plain = u->opaque && Channel(tint.a) == 255 && angle == 0;
  SDL_FRect rect{dst.center.x - dst.size.x / 2, dst.center.y - dst.size.y / 2, dst.size.x, dst.size.y};
  // A plain stretched copy is the picture scaled to the whole destination and then copied pixel for pixel:
  // SDL's software renderer does that itself where the destination leaves the screen. With no tint and no
  // clip, the scaled picture kept from the frame before gives the same pixels without scaling again.
  // Sizes are truncated as the software renderer truncates them.
  const bool white = Channel(tint.r) == 255 && Channel(tint.g) == 255 && Channel(tint.b) == 255;
  const int w = static_cast<int>(rect.w), h = static_cast<int>(rect.h);
  if (_clearHeld) {
    // A plain copy over the whole output replaces every pixel the clear would have set.
    const int x = static_cast<int>(rect.x), y = static_cast<int>(rect.y);
    // On a 1280 × 720 output, a copy at x = -10 with width 1300 ends at 1290 and covers the row;
    // one starting at x = 1 would leave a column uncleared. A clip rules this out because the copy
    // would not reach the pixels outside it.
    if (plain && !flipX && !_clipped && x <= 0 && y <= 0 && x + w >= Width() && y + h >= Height())
      _clearHeld = false;
    else
      ClearNow();
  }
  if (plain && white && !flipX && !_clipped) {
    // At its own size the picture needs no scaling, and an empty destination has nothing to scale
    // to.
    if (w > 0 && h > 0 && (w != texture->Width() || h != texture->Height())) {
      if (SDL_Texture* scaled = Scaled(*u, *texture, w, h)) {
        t = scaled;
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
      }
    }
  }
  // Set only now, because `t` may have become the scaled picture. It has to come before Blit,
  // which takes nothing but blended textures.
  SDL_SetTextureBlendMode(t, plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // The plain copy when nothing turns: the software renderer's turned copy builds a temporary image of
  // the whole destination first.
  const bool turned = angle != 0 || flipX;
  // BlendBlitter reads the Texture's own pixels, not SDL's copy of them. When it declines, the SDL
  // copy below draws the picture.
  if (!turned && !plain && t == u->texture &&
      Blit(texture->Pixels().data(), texture->Width(), texture->Height(), rect, t)) {
    // Recorded as the SDL copy it replaces, so the list does not depend on who drew the pixels.
    if (_recording) RecordCopy(t, rect, false, 0, false);
    return;
  }
  // The turned copy is given no centre, which makes SDL turn it about the middle of `rect`.
  if (!turned)
    SDL_RenderCopyF(_renderer, t, nullptr, &rect);
  else
    SDL_RenderCopyExF(_renderer, t, nullptr, &rect, angle, nullptr, flipX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
  if (_recording) RecordCopy(t, rect, turned, angle, flipX);
}

// Null tells the caller to let SDL stretch the picture this time. For a steady 640 × 360, the
// first request only notes the size, the second makes the scaled picture and later ones reuse it.
// The noted size outlives the scaled picture: if that was freed and the same size is asked for
// next, it is made at once.
SDL_Texture* Renderer::Scaled(Uploaded& u, const Texture& texture, int w, int h) {
  if (u.scaled && u.scaledW == w && u.scaledH == h) {
    u.scaledUsed = true;
    return u.scaled;
  }
  // A size asked for once may be a tween passing through: scaled only when asked for twice running.
  if (u.askedW != w || u.askedH != h) {
    u.askedW = w;
    u.askedH = h;
    return nullptr;
  }
  // The same scaling as the software renderer's copy (nearest texel, SDL_SoftStretch between one format).
  SDL_Surface* src =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(texture.Pixels().data()), texture.Width(),
                                         texture.Height(), 32, texture.Width() * 4, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* tmp = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Texture* t = nullptr;
  if (src && tmp) {
    // A surface with an alpha channel starts out blending; here the texels must replace those of
    // `tmp`, not mix with them.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    if (SDL_BlitScaled(src, nullptr, tmp, nullptr) == 0)
      t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) {
      // SDL chose the row length of `tmp`, so its own pitch is passed instead of w * 4.
      SDL_UpdateTexture(t, nullptr, tmp->pixels, tmp->pitch);
      RecordPicture(t, w, h, SDL_PIXELFORMAT_ABGR8888, tmp->pixels, tmp->pitch);
    }
  }
  // Freed only after the upload and the recording have read `tmp`. `src` merely borrows the
  // Texture's pixels, which stay as they are.
  if (tmp) SDL_FreeSurface(tmp);
  if (src) SDL_FreeSurface(src);
  if (!t) return nullptr;
  // The former picture goes only once the new one exists, so a failure above leaves it and its
  // size in place.
  if (u.scaled) Destroy(u.scaled);
  u.scaled = t;
  u.scaledW = w;
  u.scaledH = h;
  u.scaledUsed = true;
  return t;
}

std::size_t Renderer::ScaledCount() const {
  std::size_t n = 0;
  for (const auto& [k, u] : _uploads) n += u.scaled ? 1 : 0;
  return n;
}

void Renderer::FillRect(Box dst, Color c) {
  ClearNow();
  // Opacity is judged after rounding: an alpha of 0.999 gives 254.7 + 0.5, cut to 255, and counts
  // as opaque.
  const Uint8 alpha = Channel(c.a);
  SDL_SetRenderDrawColor(_renderer, Channel(c.r), Channel(c.g), Channel(c.b), alpha);
  // An opaque fill is the same picture unblended, and SDL's software renderer then fills rows instead of
  // blending pixel by pixel (for the page's framebuffer format it has no fast blending path at all).
  SDL_SetRenderDrawBlendMode(_renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_FRect rect{dst.center.x - dst.size.x / 2, dst.center.y - dst.size.y / 2, dst.size.x, dst.size.y};
  bool blitted = false;
  if (_blitInto && alpha != 255) {
    SDL_RenderFlush(_renderer);
    blitted = BlendBlitter::Fill(_blitInto, _clipped ? &_clip : nullptr, rect,
                                 {Channel(c.r), Channel(c.g), Channel(c.b), alpha});
  }
  if (!blitted) SDL_RenderFillRectF(_renderer, &rect);
  if (_recording) {
    DrawList::Call call{DrawList::Kind::Fill, Channel(c.r), Channel(c.g), Channel(c.b), alpha};
    call.blend = alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    call.rect = rect;
    RecordCall(call);
  }
}

void Renderer::SetClip(const Box* clip) {
  // BlendBlitter writes past SDL and its clip, so the clip is kept here as well for Blit and
  // FillRect to hand on.
  _clipped = clip != nullptr;
  if (!clip) {
    SDL_RenderSetClipRect(_renderer, nullptr);
    if (_recording) RecordCall({DrawList::Kind::Clip});
    return;
  }
  // Rounded outwards so that partly covered pixels stay drawable: centre 10.5 with width 4 spans
  // 8.5 to 12.5 and becomes 8 to 13, five pixels wide.
  int left = static_cast<int>(std::floor(clip->center.x - clip->size.x / 2));
  int top = static_cast<int>(std::floor(clip->center.y - clip->size.y / 2));
  int right = static_cast<int>(std::ceil(clip->center.x + clip->size.x / 2));
  int bottom = static_cast<int>(std::ceil(clip->center.y + clip->size.y / 2));
  // A box of negative size becomes an empty rectangle.
  SDL_Rect rect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
  SDL_RenderSetClipRect(_renderer, &rect);
  _clip = rect;
  if (_recording) {
    DrawList::Call call{DrawList::Kind::Clip};
    call.rect = SDL_FRect{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                          static_cast<float>(rect.h)};
    call.clipped = true;
    RecordCall(call);
  }
}

// A failed open is stored as null too, so the file is not tried again for that size and weight,
// and DrawText skips such texts.
TTF_Font* Renderer::Font(int pixelSize, bool bold) {
  auto key = std::make_pair(pixelSize, bold);
  auto it = _fonts.find(key);
  if (it != _fonts.end()) return it->second;
  TTF_Font* f = FontFile::Open(_fontPath, pixelSize, bold);
  // Only a failure of the very first lookup is reported. Its null entry makes the map non-empty,
  // so a missing file gives one warning and not one per size.
  if (!f && _fonts.empty()) core::Log::Warning("The font " + _fontPath + " cannot be used: " + TTF_GetError());
  _fonts[key] = f;
  return f;
}

void Renderer::DrawText(const std::string& text, int pixelSize, bool bold, Color color, Box dst, TextAlign align,
                        bool wrap) {
  if (text.empty() || pixelSize <= 0) return;
  ClearNow();
  // The colour takes one byte per channel, red highest: opaque red is 0xFF0000FF. Alpha belongs in
  // the key because it is set on the texture just once, when the image is made.
  std::uint32_t packed = static_cast<std::uint32_t>(Channel(color.r)) << 24 | Channel(color.g) << 16 |
                         Channel(color.b) << 8 | Channel(color.a);
  // 0 in the key: one line, unwrapped.
  const int wrapWidth = wrap ? std::max(1, static_cast<int>(dst.size.x)) : 0;
  // Widths are cut to whole pixels, so boxes 200.2 and 200.9 wide share one image. The lower limit
  // of 1 keeps a very narrow wrapped box apart from the 0 of unwrapped text.
  auto key = std::make_tuple(text, pixelSize, bold, packed, wrapWidth);
  auto it = _texts.find(key);
  if (it == _texts.end()) {
    TTF_Font* font = Font(pixelSize, bold);
    if (!font) return;
    // Rendered at full alpha; the colour's own alpha is put on the texture below, so it is applied
    // once.
    SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), 255};
    SDL_Surface* s = wrap ? TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), c, static_cast<Uint32>(wrapWidth))
                          : TTF_RenderUTF8_Blended(font, text.c_str(), c);
    if (!s) return;
    SDL_Texture* t = SDL_CreateTextureFromSurface(_renderer, s);
    if (t) RecordPicture(t, s->w, s->h, s->format->format, s->pixels, s->pitch);
    CachedText cached{t, s->w, s->h, true, {}};
    // The blitter takes the text in the output's format (SDL_ttf's is ARGB8888): converted once here, not
    // swapped at every copy.
    if (_blitInto) {
      cached.pixels.resize(static_cast<std::size_t>(s->w) * static_cast<std::size_t>(s->h) * 4);
      if (SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ABGR8888,
                            cached.pixels.data(), s->w * 4) != 0)
        cached.pixels.clear();
    }
    SDL_FreeSurface(s);
    if (!t) return;
    SDL_SetTextureAlphaMod(t, Channel(color.a));
    it = _texts.emplace(key, cached).first;
  }
  // Keeps the image through the next EndFrame.
  it->second.used = true;
  float w = static_cast<float>(it->second.w), h = static_cast<float>(it->second.h);
  // The image keeps its own size and is placed in the box, not stretched to it. Aligned right in a
  // box centred at 100 and 80 wide, an image 30 wide starts at 100 + 40 - 30 = 110.
  float left = align == TextAlign::Left    ? dst.center.x - dst.size.x / 2
               : align == TextAlign::Right ? dst.center.x + dst.size.x / 2 - w
                                           : dst.center.x - w / 2;
  SDL_FRect rect{left, dst.center.y - h / 2, w, h};
  const CachedText& cached = it->second;
  // The pixels are empty when the image was made without a blit surface or could not be converted;
  // SDL then draws it.
  if (!cached.pixels.empty() && Blit(cached.pixels.data(), cached.w, cached.h, rect, cached.texture)) {
    if (_recording) RecordCopy(cached.texture, rect, false, 0, false);
    return;
  }
  SDL_RenderCopyF(_renderer, it->second.texture, nullptr, &rect);
  if (_recording) RecordCopy(it->second.texture, rect, false, 0, false);
}

// The held clear is settled here too, so a frame that drew nothing still shows its clear colour.
void Renderer::Present() {
  ClearNow();
  SDL_RenderPresent(_renderer);
  if (_recording) {
    RecordCall({DrawList::Kind::Present});
    // Opens the next frame in the list, as RecordCall appends to the last one.
    _recording->frames.emplace_back();
  }
}

void Renderer::Record(DrawList* list) {
  _recording = list;
  // The indices in this map point into the former list.
  _recorded.clear();
  if (!list) return;
  // Every picture is made again under recording, so the list holds all it copies.
  DropPictures();
  if (list->frames.empty()) list->frames.emplace_back();
}

// Callers check `_recording` first, and Record has made sure there is a frame to append to.
void Renderer::RecordCall(const DrawList::Call& call) { _recording->frames.back().push_back(call); }

// Reads tint and blend mode back from the texture, so it must run before they are changed for
// another draw. A texture whose picture could not be recorded has no entry, and its copy is left
// out.
void Renderer::RecordCopy(SDL_Texture* t, const SDL_FRect& rect, bool turned, double angle, bool flipX) {
  auto it = _recorded.find(t);
  if (it == _recorded.end()) return;
  DrawList::Call call{DrawList::Kind::Copy};
  SDL_GetTextureColorMod(t, &call.r, &call.g, &call.b);
  SDL_GetTextureAlphaMod(t, &call.a);
  SDL_GetTextureBlendMode(t, &call.blend);
  call.rect = rect;
  call.picture = it->second;
  call.turned = turned;
  call.angle = angle;
  call.flipX = flipX;
  RecordCall(call);
}

void Renderer::RecordPicture(SDL_Texture* t, int w, int h, std::uint32_t format, const void* pixels, int pitch) {
  if (!_recording) return;
  // In the texture's own format (SDL may have chosen another one than the picture's).
  Uint32 own = format;
  SDL_QueryTexture(t, &own, nullptr, nullptr, nullptr);
  DrawList::Picture picture{w, h, own, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4)};
  if (SDL_ConvertPixels(w, h, format, pixels, pitch, own, picture.pixels.data(), w * 4) != 0) return;
  // The index is taken before the picture is appended: the first one gets 0.
  _recorded[t] = static_cast<int>(_recording->pictures.size());
  _recording->pictures.push_back(std::move(picture));
}

// Leaves `_recorded` alone; Retarget and Record clear it themselves.
void Renderer::DropPictures() {
  for (auto& [k, t] : _texts) SDL_DestroyTexture(t.texture);
  _texts.clear();
  for (auto& [k, u] : _uploads) {
    SDL_DestroyTexture(u.texture);
    if (u.scaled) SDL_DestroyTexture(u.scaled);
  }
  _uploads.clear();
}

// The entry goes with the texture because SDL may give a later texture the same address, which
// would then be recorded as the old picture.
void Renderer::Destroy(SDL_Texture* t) {
  _recorded.erase(t);
  SDL_DestroyTexture(t);
}

// Text drawn in frame 5 is unmarked at the end of frame 5 and freed at the end of frame 6 if that
// frame did not draw it. An upload, in contrast, stays while its Texture lives, drawn or not.
void Renderer::EndFrame() {
  for (auto it = _texts.begin(); it != _texts.end();) {
    if (!it->second.used) {
      Destroy(it->second.texture);
      it = _texts.erase(it);
    } else {
      it->second.used = false;
      ++it;
    }
  }
  for (auto it = _uploads.begin(); it != _uploads.end();) {
    Uploaded& u = it->second;
    // The scaled picture is freed before its entry can be erased below, since the entry holds the
    // only pointer to it.
    if (u.scaled && (!u.scaledUsed || u.source.expired())) {
      Destroy(u.scaled);
      u.scaled = nullptr;
      u.scaledW = u.scaledH = 0;
    }
    u.scaledUsed = false;
    if (u.source.expired()) {
      Destroy(u.texture);
      it = _uploads.erase(it);
    } else {
      ++it;
    }
  }
}

// With a window's renderer, call this before Present, after which SDL does not guarantee what the
// output holds.
std::vector<std::uint8_t> Renderer::ReadPixels() {
  ClearNow();
  int w = Width(), h = Height();
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), w * 4);
  return px;
}

core::Status Renderer::SavePng(const std::string& path) {
  int w = Width(), h = Height();
  auto px = ReadPixels();
  // The surface borrows `px`, which therefore has to live until the surface is freed.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!s) return core::Fail(SDL_GetError());
  int rc = IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  if (rc != 0) return core::Fail(std::string("cannot write ") + path + ": " + IMG_GetError());
  return core::Success();
}

}  // namespace vantry::engine
