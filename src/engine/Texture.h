#pragma once
// Texture: an image in memory, RGBA 8 bits per channel, rows top to bottom. Back ends upload it when it
// is first drawn and drop their copy when the Texture is freed.

#include <cstdint>
#include <memory>
#include <vector>

namespace vantry::engine {

class Texture {
 public:
  Texture(int width, int height, std::vector<std::uint8_t> rgba);
  static std::shared_ptr<Texture> Create(int width, int height, std::vector<std::uint8_t> rgba) {
    return std::make_shared<Texture>(width, height, std::move(rgba));
  }
  // A texture of one colour.
  static std::shared_ptr<Texture> Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                        std::uint8_t a = 255);

  int Width() const { return _width; }
  int Height() const { return _height; }
  const std::vector<std::uint8_t>& Pixels() const { return _rgba; }
  // Unique for the life of the process; back ends key their uploads by it.
  std::uint64_t Serial() const { return _serial; }

 private:
  int _width;
  int _height;
  std::vector<std::uint8_t> _rgba;
  std::uint64_t _serial;
};

}  // namespace vantry::engine
