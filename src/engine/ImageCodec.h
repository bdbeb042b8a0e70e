#pragma once
// ImageCodec: decoding of downloaded and cached images, PNG encoding, and resizing.
//
// Decoders take outside bytes (anyone who mints an NFT chooses its image): malformed input gives an error
// value with a reason, never a crash. The format is told by the bytes, never by a name or a URL, and only
// the formats listed at Decode reach a decoder. Every raster format's size is read from its header before
// anything is allocated: more than MaxDecodePixels is refused; anything wider or taller than MaxSide is
// scaled down to fit right after decoding, so a large picture still shows.
//
// Thread safety: no state of its own. The first decode initialises SDL_image's codecs once (a thread-safe
// static); after that any number of threads may decode, encode and resize at the same time.

#include <functional>
#include <memory>
#include <string>

#include "core/Bytes.h"
#include "core/Result.h"

namespace vantry::engine {

class Texture;

class ImageCodec {
 public:
  // The largest side of a decoded image; larger ones are scaled down to fit (aspect kept).
  static constexpr int MaxSide = 4096;
  // The decode budget (pixels, 256 MiB as RGBA): images whose header says more are refused unread.
  static constexpr long MaxDecodePixels = 64L * 1024 * 1024;
  // The box an SVG is rasterised into when the caller names none (pixels, aspect kept).
  static constexpr int DefaultVectorSize = 256;

  // PNG, JPEG, WebP, BMP, the first frame of a GIF (as DecodeGifFirstFrame), AVIF where this build's
  // SDL_image reads it, and SVG rasterised to fit `vectorSize` × `vectorSize`.
  static core::Result<std::shared_ptr<Texture>> Decode(core::ByteView bytes, int vectorSize = DefaultVectorSize);
  // The first image of a GIF stream, composed at the GIF's logical screen size (pixels outside the frame
  // and transparent ones are clear). Comment extensions met before it go to `onComment`.
  static core::Result<std::shared_ptr<Texture>> DecodeGifFirstFrame(
      core::ByteView bytes, const std::function<void(const std::string&)>& onComment = {});
  static core::Result<core::Bytes> EncodePng(const Texture& texture);
  // A new image of `width` × `height` (at least 1 × 1): each target pixel is the average of the source
  // area it covers, source pixels weighted by how much of them falls inside. Integer ratios are exact
  // block means, rounded. Colour and alpha are averaged alike (not premultiplied).
  static std::shared_ptr<Texture> Resize(const Texture& source, int width, int height);
};

}  // namespace vantry::engine
