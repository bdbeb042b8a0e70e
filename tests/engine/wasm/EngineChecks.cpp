// The page's blended copies against the page's own SDL (built for WebAssembly with the page), exactly, on
// both of the blitter's ways: four pixels at a time and one at a time. Exits 1 on any difference.
//   engine-checks [FONT]
#include <cstdio>
#include <string>
#include <vector>

#include "BlendBlitterCheck.h"
#include "engine/BlendBlitter.h"

int main(int argc, char** argv) {
  using namespace vantry::engine;
  const std::string font = argc > 1 ? argv[1] : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<std::string> failures = CompareBlendingWithSdl({});
  for (std::string& f : CompareRendererFramesWithSdl({}, font)) failures.push_back("frames: " + f);
  for (const std::string& f : failures) std::printf("FAIL %s\n", f.c_str());
  std::printf("blended copies and fills: %s, SIMD rows %s\n", failures.empty() ? "SDL's pixels" : "differ",
              BlendBlitter::HasSimd() ? "checked" : "not built in");
  return failures.empty() ? 0 : 1;
}
