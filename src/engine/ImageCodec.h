#pragma once
// ImageCodec: decoding of downloaded and cached images (PNG, JPEG; the first frame of a GIF), PNG
// encoding, and resizing. Decoders take outside bytes: malformed input gives an error value, never a crash,
// and images larger than MaxPixels are refused rather than allocated.

#include <functional>
#include <memory>
#include <string>

#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::engine {

class Texture;

class ImageCodec {
 public:
  static constexpr long MaxPixels = 16L * 1024 * 1024;  // 4096 × 4096

  // PNG, JPEG (and whatever else stb_image reads: BMP, TGA), or the first frame of a GIF.
  static core::Result<std::shared_ptr<Texture>> Decode(core::ByteView bytes);
  // The first image of a GIF stream, composed at the GIF's logical screen size (pixels outside the frame
  // and transparent ones are clear). Comment extensions met before it go to `onComment`.
  static core::Result<std::shared_ptr<Texture>> DecodeGifFirstFrame(
      core::ByteView bytes, const std::function<void(const std::string&)>& onComment = {});
  static core::Result<core::Bytes> EncodePng(const Texture& texture);
  // A new image of `width` × `height` (bilinear; box-averaged when shrinking a lot).
  static std::shared_ptr<Texture> Resize(const Texture& source, int width, int height);
};

}  // namespace vantry::engine
