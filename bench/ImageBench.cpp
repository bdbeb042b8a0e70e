// The cost of NFT image work per picture: decoding each format and shrinking a 1000 × 1000 picture to the
// 75 × 75 thumbnail, the area average beside the 16-tap bilinear resize it replaced (kept here as the
// yardstick), with the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CpuTimes.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace {

using vantry::engine::ImageCodec;
using vantry::engine::Texture;

// A picture with detail at every scale: rings and a gradient.
std::shared_ptr<Texture> Picture(int size) {
  // Four bytes per pixel, in the order the loop below fills them. The cast comes first so that the
  // product is worked out in size_t rather than int; for size 1000 it is 4,000,000 bytes.
  std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // Distance from the picture's centre. The sine of r / 3 repeats about every 19 pixels (2π ×
      // 3), which makes the rings.
      const double r = std::hypot(x - size / 2.0, y - size / 2.0);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * size + x) * 4];
      // Stays within 0 to 254, so the cast to a byte cannot wrap.
      p[0] = static_cast<std::uint8_t>(127 + 127 * std::sin(r / 3));
      p[1] = static_cast<std::uint8_t>(255 * x / size);
      p[2] = static_cast<std::uint8_t>(255 * y / size);
      p[3] = 255;
    }
  return Texture::Create(size, size, std::move(px));
}

// The resize before the area average: each target pixel averages up to 8 × 8 bilinear taps.
std::shared_ptr<Texture> BilinearTaps(const Texture& source, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const int sw = source.Width(), sh = source.Height();
  const auto& in = source.Pixels();
  // Source pixels per target pixel on each axis: 1000 / 75 is about 13.33.
  const float fx = static_cast<float>(sw) / width, fy = static_cast<float>(sh) / height;
  // Taps per axis. A ratio of 13.33 rounds up to 14 and is capped at 8, giving 64 samples per
  // channel; enlarging gives a single tap.
  const int taps = std::clamp(static_cast<int>(std::ceil(std::max(fx, fy))), 1, 8);
  auto sample = [&](float x, float y, int ch) {
    // Clamped before the casts to int, so that truncation acts as floor and positions past an edge
    // repeat the edge pixel.
    x = std::clamp(x, 0.0f, static_cast<float>(sw - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(sh - 1));
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    float ax = x - x0, ay = y - y0;
    auto at = [&](int px, int py) { return static_cast<float>(in[(static_cast<std::size_t>(py) * sw + px) * 4 + ch]); };
    return (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        // Taps sit at the centres of equal cells within the target pixel, and the - 0.5f turns a
        // position into pixel-centre coordinates. For x = 0 at 1000 to 75, the first tap reads
        // source x = 0.33 and the last 12.0.
        float sum = 0;
        for (int ty = 0; ty < taps; ++ty)
          for (int tx = 0; tx < taps; ++tx)
            sum += sample((x + (tx + 0.5f) / taps) * fx - 0.5f, (y + (ty + 0.5f) / taps) * fy - 0.5f, ch);
        // Adding 0.5 makes the truncating cast round to nearest.
        out[(static_cast<std::size_t>(y) * width + x) * 4 + ch] =
            static_cast<std::uint8_t>(std::clamp(sum / (taps * taps) + 0.5f, 0.0f, 255.0f));
      }
  return Texture::Create(width, height, std::move(out));
}

void ResizeAreaAverage(benchmark::State& state) {
  auto picture = Picture(1000);
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::Resize(*picture, 75, 75));
}
BENCHMARK(ResizeAreaAverage)->Unit(benchmark::kMillisecond);

void ResizeBilinearTapsBefore(benchmark::State& state) {
  // Same picture and target size as ResizeAreaAverage, since main divides one time by the other.
  auto picture = Picture(1000);
  for (auto _ : state) benchmark::DoNotOptimize(BilinearTaps(*picture, 75, 75));
}
BENCHMARK(ResizeBilinearTapsBefore)->Unit(benchmark::kMillisecond);

void DecodePng(benchmark::State& state) {
  // Encoded before the loop, so only decoding is timed.
  auto png = ImageCodec::EncodePng(*Picture(1000)).Value();
  for (auto _ : state) benchmark::DoNotOptimize(ImageCodec::Decode(png));
}
BENCHMARK(DecodePng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CpuTimes times;
  benchmark::RunSpecifiedBenchmarks(&times);
  const auto& s = times.seconds;
  // A benchmark filter can leave either one out, and at() would throw for a missing name.
  if (s.count("ResizeAreaAverage") && s.count("ResizeBilinearTapsBefore"))
    std::printf("resize 1000x1000 -> 75x75: area average %.2f ms, bilinear taps %.2f ms (CPU): %.1fx faster\n",
                s.at("ResizeAreaAverage") * 1e3, s.at("ResizeBilinearTapsBefore") * 1e3,
                s.at("ResizeBilinearTapsBefore") / s.at("ResizeAreaAverage"));
  benchmark::Shutdown();
}
