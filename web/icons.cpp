// The page's app icons, drawn at build time by the game's own artwork (a build tool run under node, not
// shipped): the house bird on the day sky, as PNG files in the folder named on the command line.
//   icon-192.png, icon-512.png      the manifest's icons ("any"): the bird fills most of the square
//   icon-maskable-512.png           for launchers that cut their own shape: the bird inside the centre
//                                   circle of 40% radius that every mask keeps, the sky to the edges
//   apple-touch-icon.png (180)      iOS's home screen icon: opaque, full bleed
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "engine/Geometry.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"
#include "game/Artwork.h"

namespace {

using vantry::engine::Color;
using vantry::engine::Texture;

// The house colours of the fallback character (the gameplay scene's own).
constexpr Color Body{0.42f, 0.36f, 0.95f, 1};
constexpr Color Belly{0.75f, 0.92f, 1.0f, 1};

// `top` drawn over `base` with its alpha, its top left corner at (x, y) texels.
std::shared_ptr<Texture> Over(const Texture& base, const Texture& top, int x, int y) {
  std::vector<std::uint8_t> out = base.Pixels();
  const auto& src = top.Pixels();
  for (int ty = 0; ty < top.Height(); ++ty)
    for (int tx = 0; tx < top.Width(); ++tx) {
      const int bx = x + tx, by = y + ty;
      if (bx < 0 || by < 0 || bx >= base.Width() || by >= base.Height()) continue;
      const std::size_t s = (static_cast<std::size_t>(ty) * top.Width() + tx) * 4;
      const std::size_t d = (static_cast<std::size_t>(by) * base.Width() + bx) * 4;
      const unsigned a = src[s + 3];
      for (int c = 0; c < 3; ++c)
        out[d + c] = static_cast<std::uint8_t>((src[s + c] * a + out[d + c] * (255 - a)) / 255);
      out[d + 3] = static_cast<std::uint8_t>(a + out[d + 3] * (255 - a) / 255);
    }
  return Texture::Create(base.Width(), base.Height(), std::move(out));
}

// The bird `share` of the icon's side wide, centred, on the sky.
std::shared_ptr<Texture> Icon(int size, float share) {
  auto sky = vantry::Artwork::Background(0, size, size);
  const int bird = static_cast<int>(static_cast<float>(size) * share);
  auto character = vantry::Artwork::Character(bird, Body, Belly);
  return Over(*sky, *character, (size - bird) / 2, (size - bird) / 2);
}

bool Write(const std::string& path, const Texture& texture) {
  auto png = vantry::engine::ImageCodec::EncodePng(texture);
  if (!png) {
    std::cerr << "vantry-icons: " << path << ": " << png.Error() << "\n";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.Value().data()), static_cast<std::streamsize>(png.Value().size()));
  out.close();
  if (!out) std::cerr << "vantry-icons: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vantry-icons FOLDER\n";
    return 2;
  }
  const std::string dir = argv[1];
  // The maskable icon's bird spans 0.62 of the side: its body and beak stay inside the 0.4-radius safe circle.
  const bool ok = Write(dir + "/icon-192.png", *Icon(192, 0.86f)) && Write(dir + "/icon-512.png", *Icon(512, 0.86f)) &&
                  Write(dir + "/icon-maskable-512.png", *Icon(512, 0.62f)) &&
                  Write(dir + "/apple-touch-icon.png", *Icon(180, 0.80f));
  return ok ? 0 : 1;
}
