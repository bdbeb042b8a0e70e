// The page's blended copies against the page's own SDL (built for WebAssembly with the page), exactly, on
// both of the blitter's ways: four pixels at a time and one at a time; and the present's pass that makes the
// frame opaque. Exits 1 on any difference.
//   engine-checks [FONT]
#include <cstdio>
#include <string>
#include <vector>

#include "BlendBlitterCheck.h"
#include "engine/BlendBlitter.h"
#include "engine/BrowserCanvas.h"

namespace {

// BrowserCanvas::MakeOpaque over lengths around its sixteen-pixel blocks, with one see-through pixel at each
// place of a block (the rest opaque, as over the background) and with every pixel see-through: each comes
// out with full alpha and its colour.
std::vector<std::string> CheckMakeOpaque() {
  std::vector<std::string> failures;
  for (std::size_t count : {0u, 1u, 15u, 16u, 17u, 31u, 33u, 720u * 3u + 5u}) {
    for (std::size_t hole = 0; hole <= 17; ++hole) {
      std::vector<std::uint32_t> pixels(count);
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = static_cast<std::uint32_t>(i * 2654435761u) & 0x00ffffffu;
        const bool seeThrough = hole == 17 || i % 16 == hole || i + 1 == count;
        pixels[i] = colour | (seeThrough ? static_cast<std::uint32_t>(i % 255) << 24 : 0xff000000u);
      }
      std::vector<std::uint32_t> expected = pixels;
      for (std::uint32_t& x : expected) x |= 0xff000000u;
      vantry::engine::BrowserCanvas::MakeOpaque(pixels.data(), count);
      if (pixels != expected)
        failures.push_back("opaque pass: " + std::to_string(count) + " pixels, see-through at " + std::to_string(hole));
    }
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vantry::engine;
  const std::string font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<std::string> failures = CompareBlendingWithSdl({});
  for (std::string& f : CompareRendererFramesWithSdl({}, font)) failures.push_back("frames: " + f);
  const std::vector<std::string> opaque = CheckMakeOpaque();
  for (const std::string& f : failures) std::printf("FAIL %s\n", f.c_str());
  for (const std::string& f : opaque) std::printf("FAIL %s\n", f.c_str());
  std::printf("blended copies and fills: %s, SIMD rows %s\n", failures.empty() ? "SDL's pixels" : "differ",
              BlendBlitter::HasSimd() ? "checked" : "not built in");
  std::printf("opaque pass: %s\n", opaque.empty() ? "full alpha, colours kept" : "wrong");
  return failures.empty() && opaque.empty() ? 0 : 1;
}
