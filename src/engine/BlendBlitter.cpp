#include "engine/BlendBlitter.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace vantry::engine {

namespace {

#ifdef __wasm_simd128__
bool simdOn = true;
#else
bool simdOn = false;
#endif

// ---- One pixel at a time: SDL's own arithmetic ----

// Per-pixel alpha without modulation, as SDL's plain-C blitter for same-order 32-bit pixels computes it:
// red and blue blended together in one word, green apart, with >> 8 for / 255 (so a step may come out one
// below the exact blend), opaque and clear texels special-cased.
std::uint32_t PixelAlpha(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t alpha = s >> 24;
  if (alpha == 0) return d;
  if (alpha == 255) return s;
  std::uint32_t d1 = d & 0xff00ff;
  d1 = (d1 + (((s & 0xff00ff) - d1) * alpha >> 8)) & 0xff00ff;
  std::uint32_t g = d & 0xff00;
  g = (g + (((s & 0xff00) - g) * alpha >> 8)) & 0xff00;
  const std::uint32_t dalpha = alpha + ((d >> 24) * (alpha ^ 0xff) >> 8);
  return d1 | g | dalpha << 24;
}

// Colour and alpha modulation, then blending, as SDL's generic blitter computes them (exact / 255 each time;
// a modulation of 255 leaves its channel as it is, as SDL's unset modulation does).
std::uint32_t Modulated(std::uint32_t s, std::uint32_t d, BlendBlitter::Tint t) {
  std::uint32_t r = (s & 0xff) * t.r / 255, g = (s >> 8 & 0xff) * t.g / 255, b = (s >> 16 & 0xff) * t.b / 255;
  const std::uint32_t a = (s >> 24) * t.a / 255;
  if (a < 255) {
    r = r * a / 255;
    g = g * a / 255;
    b = b * a / 255;
  }
  const std::uint32_t keep = 255 - a;
  r += keep * (d & 0xff) / 255;
  g += keep * (d >> 8 & 0xff) / 255;
  b += keep * (d >> 16 & 0xff) / 255;
  const std::uint32_t da = a + keep * (d >> 24) / 255;
  return r | g << 8 | b << 16 | da << 24;
}

// A texel of a picture's bytes (which may be any object's storage).
std::uint32_t Texel(const std::uint8_t* src, int i) {
  std::uint32_t v;
  std::memcpy(&v, src + static_cast<std::ptrdiff_t>(i) * 4, 4);
  return v;
}

void PixelAlphaRow(const std::uint8_t* src, std::uint32_t* dst, int n) {
  for (int i = 0; i < n; ++i) dst[i] = PixelAlpha(Texel(src, i), dst[i]);
}

void ModulatedRow(const std::uint8_t* src, std::uint32_t* dst, int n, BlendBlitter::Tint t) {
  for (int i = 0; i < n; ++i) dst[i] = Modulated(Texel(src, i), dst[i], t);
}

#ifdef __wasm_simd128__
// ---- Four pixels at a time (wasm SIMD), the same arithmetic bit for bit ----

void PixelAlphaRowSimd(const std::uint8_t* src, std::uint32_t* dst, int n) {
  const v128_t redBlue = wasm_i32x4_splat(0xff00ff), green = wasm_i32x4_splat(0xff00);
  const v128_t full = wasm_i32x4_splat(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const v128_t s = wasm_v128_load(src + static_cast<std::ptrdiff_t>(i) * 4);
    const v128_t alpha = wasm_u32x4_shr(s, 24);
    if (!wasm_v128_any_true(alpha)) continue;
    if (wasm_i32x4_all_true(wasm_i32x4_eq(alpha, full))) {
      wasm_v128_store(dst + i, s);
      continue;
    }
    const v128_t d = wasm_v128_load(dst + i);
    // The same wrapping 32-bit products and logical shifts as the one-pixel form.
    v128_t d1 = wasm_v128_and(d, redBlue);
    d1 = wasm_i32x4_add(d1, wasm_u32x4_shr(wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(s, redBlue), d1), alpha), 8));
    d1 = wasm_v128_and(d1, redBlue);
    v128_t g = wasm_v128_and(d, green);
    g = wasm_i32x4_add(g, wasm_u32x4_shr(wasm_i32x4_mul(wasm_i32x4_sub(wasm_v128_and(s, green), g), alpha), 8));
    g = wasm_v128_and(g, green);
    const v128_t dalpha =
        wasm_i32x4_add(alpha, wasm_u32x4_shr(wasm_i32x4_mul(wasm_u32x4_shr(d, 24), wasm_v128_xor(alpha, full)), 8));
    v128_t out = wasm_v128_or(wasm_v128_or(d1, g), wasm_i32x4_shl(dalpha, 24));
    out = wasm_v128_bitselect(s, out, wasm_i32x4_eq(alpha, full));
    out = wasm_v128_bitselect(d, out, wasm_i32x4_eq(alpha, wasm_i32x4_splat(0)));
    wasm_v128_store(dst + i, out);
  }
  PixelAlphaRow(src + static_cast<std::ptrdiff_t>(i) * 4, dst + i, n - i);
}

// x / 255 for 16-bit lanes up to 255 × 255, exactly.
v128_t Div255(v128_t x) {
  return wasm_u16x8_shr(wasm_i16x8_add(wasm_i16x8_add(x, wasm_i16x8_splat(1)), wasm_u16x8_shr(x, 8)), 8);
}

// Two pixels widened to 16-bit lanes (r, g, b, a, r, g, b, a).
v128_t ModulatedTwo(v128_t s, v128_t d, v128_t tint) {
  const v128_t full = wasm_i16x8_splat(255);
  s = Div255(wasm_i16x8_mul(s, tint));
  // Colour times alpha, alpha itself kept (times 255 / 255).
  const v128_t times = wasm_i16x8_shuffle(s, full, 3, 3, 3, 8, 7, 7, 7, 8);
  const v128_t premultiplied = Div255(wasm_i16x8_mul(s, times));
  const v128_t keep = wasm_i16x8_sub(full, wasm_i16x8_shuffle(s, s, 3, 3, 3, 3, 7, 7, 7, 7));
  return wasm_i16x8_add(premultiplied, Div255(wasm_i16x8_mul(keep, d)));
}

void ModulatedRowSimd(const std::uint8_t* src, std::uint32_t* dst, int n, BlendBlitter::Tint t) {
  const v128_t tint = wasm_u16x8_make(t.r, t.g, t.b, t.a, t.r, t.g, t.b, t.a);
  const v128_t alphaMask = wasm_i32x4_splat(static_cast<std::int32_t>(0xff000000u));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const v128_t s = wasm_v128_load(src + static_cast<std::ptrdiff_t>(i) * 4);
    // A clear texel leaves the pixel as it is (255 × d / 255).
    if (!wasm_v128_any_true(wasm_v128_and(s, alphaMask))) continue;
    const v128_t d = wasm_v128_load(dst + i);
    const v128_t low = ModulatedTwo(wasm_u16x8_extend_low_u8x16(s), wasm_u16x8_extend_low_u8x16(d), tint);
    const v128_t high = ModulatedTwo(wasm_u16x8_extend_high_u8x16(s), wasm_u16x8_extend_high_u8x16(d), tint);
    wasm_v128_store(dst + i, wasm_u8x16_narrow_i16x8(low, high));
  }
  ModulatedRow(src + static_cast<std::ptrdiff_t>(i) * 4, dst + i, n - i, t);
}
#endif

void BlendRow(bool pixelAlpha, const std::uint8_t* src, std::uint32_t* dst, int n, BlendBlitter::Tint t) {
#ifdef __wasm_simd128__
  if (simdOn) {
    if (pixelAlpha)
      PixelAlphaRowSimd(src, dst, n);
    else
      ModulatedRowSimd(src, dst, n, t);
    return;
  }
#endif
  if (pixelAlpha)
    PixelAlphaRow(src, dst, n);
  else
    ModulatedRow(src, dst, n, t);
}

// A coordinate SDL can take as an int (it truncates each of x, y, w and h on its own).
bool Representable(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f; }

bool Representable(const SDL_FRect& r) {
  return Representable(r.x) && Representable(r.y) && Representable(r.w) && Representable(r.h);
}

bool Usable(const SDL_Surface* target) {
  return target && target->pixels && target->format->format == SDL_PIXELFORMAT_ABGR8888;
}

// What of the target SDL draws on: its clip rectangle (the renderer's clip within the surface); false when
// that is empty.
bool ClipOf(const SDL_Surface* target, const SDL_Rect* clip, SDL_Rect& c) {
  const SDL_Rect bounds{0, 0, target->w, target->h};
  c = bounds;
  return !clip || SDL_IntersectRect(clip, &bounds, &c);
}

std::uint32_t* RowOf(SDL_Surface* target, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(target->pixels) +
                                          static_cast<std::size_t>(y) * static_cast<std::size_t>(target->pitch)) +
         x;
}

bool Inside(const SDL_Rect& r, const SDL_Rect& outer) {
  return r.x >= outer.x && r.y >= outer.y && r.x + r.w <= outer.x + outer.w && r.y + r.h <= outer.y + outer.h;
}

}  // namespace

bool BlendBlitter::HasSimd() {
#ifdef __wasm_simd128__
  return true;
#else
  return false;
#endif
}

void BlendBlitter::UseSimd(bool on) { simdOn = on && HasSimd(); }

bool BlendBlitter::Copy(const Picture& picture, SDL_Surface* target, const SDL_Rect* clip, const SDL_FRect& dst,
                        Tint tint) {
  if (!picture.pixels || picture.width <= 0 || picture.height <= 0 || !Usable(target) || !Representable(dst))
    return false;
  const SDL_Rect d{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w), static_cast<int>(dst.h)};
  if (d.w <= 0 || d.h <= 0) return true;
  const SDL_Rect bounds{0, 0, target->w, target->h};
  SDL_Rect c;
  if (!ClipOf(target, clip, c)) return true;
  const bool scaled = d.w != picture.width || d.h != picture.height;
  // SDL stretches a picture that leaves the surface to its whole destination first and then copies the part
  // inside the clip; one wholly on the surface it stretches from the clipped source, which is not done here.
  const bool offSurface = !Inside(d, bounds);
  if (scaled && (!offSurface && !Inside(d, c))) return false;
  if (scaled && (d.w > 65535 || d.h > 65535 || picture.width > 32767 || picture.height > 32767)) return false;

  const int x0 = std::max(d.x, c.x), x1 = std::min(d.x + d.w, c.x + c.w);
  const int y0 = std::max(d.y, c.y), y1 = std::min(d.y + d.h, c.y + c.h);
  if (x0 >= x1 || y0 >= y1) return true;
  // SDL's blitter for per-pixel alpha when nothing is modulated and the copy is one to one (a picture
  // stretched off the surface is copied one to one from its stretched whole); its generic one otherwise.
  const bool modulated = (tint.r & tint.g & tint.b) != 255 || tint.a != 255;
  const bool pixelAlpha = !modulated && (!scaled || offSurface);
  // Nearest texel, from the middle of the first one, in 16.16 steps (SDL's stretch and generic blitter).
  const std::uint32_t incX = (static_cast<std::uint32_t>(picture.width) << 16) / static_cast<std::uint32_t>(d.w);
  const std::uint32_t incY = (static_cast<std::uint32_t>(picture.height) << 16) / static_cast<std::uint32_t>(d.h);
  const int n = x1 - x0;
  static std::vector<std::uint32_t> row;  // a stretched row's texels
  if (scaled) row.resize(static_cast<std::size_t>(n));
  for (int y = y0; y < y1; ++y) {
    const auto j = static_cast<std::uint32_t>(y - d.y);
    const std::uint32_t srcY = scaled ? (incY / 2 + j * incY) >> 16 : j;
    const std::uint8_t* texels = static_cast<const std::uint8_t*>(picture.pixels) +
                                 static_cast<std::size_t>(srcY) * static_cast<std::size_t>(picture.width) * 4;
    const std::uint8_t* from = reinterpret_cast<const std::uint8_t*>(row.data());
    if (scaled) {
      std::uint32_t pos = incX / 2 + static_cast<std::uint32_t>(x0 - d.x) * incX;
      for (int i = 0; i < n; ++i, pos += incX) row[i] = Texel(texels, static_cast<int>(pos >> 16));
    } else {
      from = texels + static_cast<std::ptrdiff_t>(x0 - d.x) * 4;
    }
    BlendRow(pixelAlpha, from, RowOf(target, x0, y), n, tint);
  }
  return true;
}

bool BlendBlitter::Fill(SDL_Surface* target, const SDL_Rect* clip, const SDL_FRect& dst, Tint color) {
  if (!Usable(target) || !Representable(dst)) return false;
  const SDL_Rect d{static_cast<int>(dst.x), static_cast<int>(dst.y), std::max(static_cast<int>(dst.w), 1),
                   std::max(static_cast<int>(dst.h), 1)};
  SDL_Rect c, visible;
  if (!ClipOf(target, clip, c) || !SDL_IntersectRect(&d, &c, &visible)) return true;
  // SDL's blended fill is its generic blend of one premultiplied colour: a picture of that colour, unmodulated.
  static std::vector<std::uint32_t> row;
  row.assign(static_cast<std::size_t>(visible.w), static_cast<std::uint32_t>(color.r) | color.g << 8 | color.b << 16 |
                                                      static_cast<std::uint32_t>(color.a) << 24);
  const auto* from = reinterpret_cast<const std::uint8_t*>(row.data());
  for (int y = visible.y; y < visible.y + visible.h; ++y)
    BlendRow(false, from, RowOf(target, visible.x, y), visible.w, Tint{});
  return true;
}

}  // namespace vantry::engine
