#pragma once
// BlendBlitter against SDL's software renderer itself, over tables of copies and fills and over frames drawn
// by the Renderer with and without it. Shared by the desktop's engine tests and the page's WebAssembly checks
// (tests/engine/wasm), which run it on the SIMD rows too.

#include <string>
#include <vector>

namespace vantry::engine {

// How far SDL's own blitters may differ from each other on one channel: its desktop build blends per-pixel
// alpha with MMX, which rounds otherwise than the plain-C blitter that BlendBlitter (and the page's SDL)
// follow. 0 where SDL has no such blitter (the page).
struct BlendCheckTolerance {
  int pixelAlpha = 0;
};

// Failures, one line each (empty when all match), for each of BlendBlitter's rows built in.
std::vector<std::string> CompareBlendingWithSdl(BlendCheckTolerance tolerance);
std::vector<std::string> CompareRendererFramesWithSdl(BlendCheckTolerance tolerance, const std::string& fontPath);

}  // namespace vantry::engine
