// libFuzzer target: decoding downloaded and cached images (every format ImageCodec reads, GIFs through
// giflib, the rest through SDL_image) never crashes or reads out of bounds; whatever decodes has a size
// within the limits and as many pixels as it says.

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/ImageCodec.h"
#include "engine/Texture.h"

// SDL keeps its error text in a buffer per thread, made by the first error and grown by longer ones, and
// referenced only from thread-local storage the leak checker cannot see: make it once, large enough.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SDL_SetError("%s", std::string(4096, 'x').c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using vantry::engine::ImageCodec;
  auto decoded = ImageCodec::Decode(vantry::core::ByteView(data, size), 75);
  if (!decoded) {
    if (decoded.Error().empty()) __builtin_trap();
    return 0;
  }
  const auto& t = *decoded.Value();
  if (t.Width() < 1 || t.Height() < 1 || t.Width() > ImageCodec::MaxSide || t.Height() > ImageCodec::MaxSide)
    __builtin_trap();
  if (t.Pixels().size() != static_cast<std::size_t>(t.Width()) * static_cast<std::size_t>(t.Height()) * 4)
    __builtin_trap();
  (void)ImageCodec::Resize(t, 75, 75);
  return 0;
}
