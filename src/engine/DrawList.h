#pragma once
// DrawList: the SDL drawing calls of recorded frames as plain data, with the pictures they copy, so that a
// program can replay them through SDL alone (the frame benchmark compares the game's frame with that bare
// replay of its own calls). Filled by Renderer::Record; one entry of `frames` per presented frame.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace vantry::engine {

struct DrawList {
  // A picture as it was handed to SDL: `format` is an SDL_PixelFormatEnum, rows packed (width × 4 bytes).
  struct Picture {
    int width = 0, height = 0;
    std::uint32_t format = 0;
    std::vector<std::uint8_t> pixels;
  };
  enum class Kind { Clear, Fill, Copy, Clip, Present };
  // One SDL call with the state it was made with.
  struct Call {
    Kind kind = Kind::Clear;
    // The draw colour (Clear, Fill), or the picture's colour and alpha modulation (Copy).
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_FRect rect{};  // destination in pixels (Fill, Copy); the clip (Clip), none when `clipped` is false
    bool clipped = false;
    int picture = -1;     // index into `pictures` (Copy)
    bool turned = false;  // SDL_RenderCopyExF with `angle` (degrees clockwise) and `flipX`
    double angle = 0;
    bool flipX = false;
  };
  std::vector<Picture> pictures;
  std::vector<std::vector<Call>> frames;
};

}  // namespace vantry::engine
