#pragma once
// Texture: an image in memory, RGBA 8 bits per channel, rows top to bottom. Back ends upload it when it
// is first drawn and drop their copy when the Texture is freed. A deferred texture knows its size at once
// and makes its texels on first use: whichever thread first asks for them runs the drawing, any other
// asking meanwhile waits for it; the texels never change afterwards.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantry::engine {

class Texture {
 public:
  Texture(int width, int height, std::vector<std::uint8_t> rgba);
  static std::shared_ptr<Texture> Create(int width, int height, std::vector<std::uint8_t> rgba) {
    return std::make_shared<Texture>(width, height, std::move(rgba));
  }
  // A texture whose texels `draw` makes on first use (`width` × `height` × 4 bytes; a shorter or longer
  // answer is cut or padded with transparent black). `draw` must not touch main-thread state.
  static std::shared_ptr<Texture> Deferred(int width, int height, std::function<std::vector<std::uint8_t>()> draw);
  // A texture of one colour.
  static std::shared_ptr<Texture> Solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                        std::uint8_t a = 255);

  int Width() const { return _width; }
  int Height() const { return _height; }
  // The texels; a deferred texture draws them here first (on the calling thread).
  const std::vector<std::uint8_t>& Pixels() const;
  // Makes a deferred texture's texels now (what Pixels() does, without the answer).
  void Draw() const { Pixels(); }
  // False for a deferred texture whose texels are not made yet.
  bool Drawn() const;
  // Draws the oldest deferred texture still in use and not drawn yet; false when there was none. The
  // frame loops call it once a frame after the first, with time to spare, so that pictures made for later
  // screens are ready before they are shown instead of costing the frame that first shows them.
  static bool DrawNextDeferred();
  // Unique for the life of the process; back ends key their uploads by it.
  std::uint64_t Serial() const { return _serial; }

 private:
  Texture(int width, int height, std::function<std::vector<std::uint8_t>()> draw);
  struct Deferral {
    std::once_flag once;
    std::function<std::vector<std::uint8_t>()> draw;  // dropped once it has run
    std::atomic<bool> drawn{false};
  };
  int _width;
  int _height;
  mutable std::vector<std::uint8_t> _rgba;  // written once, inside _deferred->once, then only read
  std::unique_ptr<Deferral> _deferred;      // null: the texels were given up front
  std::uint64_t _serial;
};

}  // namespace vantry::engine
