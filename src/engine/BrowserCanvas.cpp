#include "engine/BrowserCanvas.h"

#include <emscripten.h>
#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

namespace vantry::engine {

namespace {
// The ImageData views the module's memory and is made again when the memory grows (the old buffer is then
// detached), when the surface moves or changes size, or when the page's canvas is another element. The
// context is opaque (every pixel put has full alpha, see Present): Chromium's putImageData then skips
// premultiplying, about a third of its cost.
// clang-format off
EM_JS(void, vantry_put_frame, (const void* pixels, int width, int height), {
  const canvas = Module['canvas'];
  let f = Module['vantryFrame'];
  if (!f || f.buffer !== HEAPU8.buffer || f.pixels !== pixels || f.width !== width || f.height !== height ||
      f.canvas !== canvas) {
    f = Module['vantryFrame'] = {
      buffer: HEAPU8.buffer, pixels, width, height, canvas, context: canvas.getContext('2d', { alpha: false }),
      image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height),
    };
  }
  f.context.putImageData(f.image, 0, 0);
});
// clang-format on
}  // namespace

BrowserCanvas::BrowserCanvas(SDL_Window* window) : _window(window) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  Make(w, h);
}

BrowserCanvas::~BrowserCanvas() {
  if (_renderer) SDL_DestroyRenderer(_renderer);
  if (_surface) SDL_FreeSurface(_surface);
}

void BrowserCanvas::Make(int width, int height) {
  if (_renderer) SDL_DestroyRenderer(_renderer);
  if (_surface) SDL_FreeSurface(_surface);
  _renderer = nullptr;
  _surface =
      SDL_CreateRGBSurfaceWithFormat(0, width > 0 ? width : 1, height > 0 ? height : 1, 32, SDL_PIXELFORMAT_ABGR8888);
  if (_surface) _renderer = SDL_CreateSoftwareRenderer(_surface);
}

bool BrowserCanvas::FollowWindowSize() {
  int w = 0, h = 0;
  SDL_GetWindowSize(_window, &w, &h);
  if (w <= 0 || h <= 0 || (_surface && _surface->w == w && _surface->h == h)) return false;
  Make(w, h);
  return true;
}

void BrowserCanvas::Present() {
  if (!_surface) return;
  MakeOpaque(static_cast<std::uint32_t*>(_surface->pixels),
             static_cast<std::size_t>(_surface->w) * static_cast<std::size_t>(_surface->h));
  vantry_put_frame(_surface->pixels, _surface->w, _surface->h);
}

void BrowserCanvas::MakeOpaque(std::uint32_t* p, std::size_t count) {
  // Sixteen pixels at a time (wasm SIMD: every browser with the wasm tail calls the build needs has it). Most
  // blocks are opaque already (the background, opaque pictures) and are only read, so the pass writes back
  // only what blending touched.
  const v128_t opaque = wasm_i32x4_splat(static_cast<std::int32_t>(0xff000000u));
  std::size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const v128_t a = wasm_v128_load(p + i), b = wasm_v128_load(p + i + 4);
    const v128_t c = wasm_v128_load(p + i + 8), d = wasm_v128_load(p + i + 12);
    // The high byte of the four ANDed is full only where all four alphas are.
    if (wasm_i32x4_all_true(wasm_u32x4_ge(wasm_v128_and(wasm_v128_and(a, b), wasm_v128_and(c, d)), opaque))) continue;
    wasm_v128_store(p + i, wasm_v128_or(a, opaque));
    wasm_v128_store(p + i + 4, wasm_v128_or(b, opaque));
    wasm_v128_store(p + i + 8, wasm_v128_or(c, opaque));
    wasm_v128_store(p + i + 12, wasm_v128_or(d, opaque));
  }
  for (; i < count; ++i) p[i] |= 0xff000000u;
}

}  // namespace vantry::engine
