#pragma once
// BlendBlitter: the page's blended copies (sprites, pipes, particles, text) of RGBA pictures onto its RGBA
// surface (SDL_PIXELFORMAT_ABGR8888 both), drawn without SDL and giving the pixels SDL's software renderer
// gives for the same SDL_RenderCopyF with SDL_BLENDMODE_BLEND: its rectangle truncation and clipping, its
// nearest sampling when stretched, and the arithmetic of the blitter SDL would pick (its plain-C blitter for
// per-pixel alpha; its generic one with colour or alpha modulation, or when stretching on screen). Four
// pixels at a time with wasm SIMD where the build has it (-msimd128), one at a time elsewhere. Main thread.

#include <SDL.h>

#include <cstdint>

namespace vantry::engine {

class BlendBlitter {
 public:
  // Packed rows of RGBA bytes (width × 4 bytes a row).
  struct Picture {
    const void* pixels = nullptr;
    int width = 0, height = 0;
  };
  // Colour and alpha modulation, 255 for none (SDL_SetTextureColorMod / SDL_SetTextureAlphaMod).
  struct Tint {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
  };

  // Copies `picture` blended onto `target` (an ABGR8888 surface) at `dst` (pixels) under `clip` (pixels, as
  // SDL_RenderSetClipRect takes it; null for none). False when this copy is left to SDL, drawing nothing:
  // a picture stretched wholly on the surface but not wholly inside the clip, where SDL scales the clipped
  // part of the source instead.
  [[nodiscard]] static bool Copy(const Picture& picture, SDL_Surface* target, const SDL_Rect* clip,
                                 const SDL_FRect& dst, Tint tint);

  // Fills `dst` (pixels, as SDL_RenderFillRectF takes it) on `target` blended with `color` (straight alpha)
  // under `clip`, as SDL's software renderer's blended fill does (a fill narrower than a pixel is one pixel
  // wide there). False when left to SDL, drawing nothing.
  [[nodiscard]] static bool Fill(SDL_Surface* target, const SDL_Rect* clip, const SDL_FRect& dst, Tint color);

  // Whether the SIMD rows are built in; `UseSimd(false)` takes the one-pixel rows instead (tests compare
  // both with SDL in the same build).
  static bool HasSimd();
  static void UseSimd(bool on);
};

}  // namespace vantry::engine
