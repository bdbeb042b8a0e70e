// The page's image worker (a Web Worker of its own, vantry-image.js and .wasm): ThumbnailMaker::Make from the
// same sources and libraries as the game's, so a thumbnail made here has the pixels, the PNG bytes and the
// reasons the desktop's has. image-worker.js carries the messages; this is the only entry into the code.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/ThumbnailMaker.h"

extern "C" {

// The thumbnail of `length` bytes at `bytes`, packed, after its length as 4 little-endian bytes, in memory the
// caller frees; null when that memory cannot be had.
EMSCRIPTEN_KEEPALIVE std::uint8_t* vantry_thumbnail(const char* bytes, int length, int asGif, int vectorSize,
                                                    int size) {
  using vantry::engine::ThumbnailMaker;
  ThumbnailMaker::Request request{std::string(bytes, static_cast<std::size_t>(length)), asGif != 0, vectorSize, size};
  const vantry::core::Bytes packed = ThumbnailMaker::Pack(ThumbnailMaker::Make(request));
  auto* out = static_cast<std::uint8_t*>(std::malloc(packed.size() + 4));
  if (!out) return nullptr;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(packed.size() >> (8 * i));
  std::memcpy(out + 4, packed.data(), packed.size());
  return out;
}

}  // extern "C"
