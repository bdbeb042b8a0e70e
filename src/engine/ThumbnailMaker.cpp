#include "engine/ThumbnailMaker.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace vantry::engine {

namespace {

constexpr char Magic[4] = {'V', 'T', 'N', '1'};

void PutLength(core::Bytes& out, std::size_t n) {
  const auto v = static_cast<std::uint32_t>(n);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(core::Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Reads the packed form front to back; every take checks that the bytes are there.
struct Reader {
  core::ByteView rest;
  bool Length(std::uint64_t& n) {
    if (rest.size() < 4) return false;
    n = 0;
    for (int i = 0; i < 4; ++i) n |= std::uint64_t{rest[static_cast<std::size_t>(i)]} << (8 * i);
    rest = rest.subspan(4);
    return true;
  }
  bool Take(std::uint64_t n, core::ByteView& part) {
    if (n > rest.size()) return false;
    part = rest.first(static_cast<std::size_t>(n));
    rest = rest.subspan(static_cast<std::size_t>(n));
    return true;
  }
  bool Text(std::uint64_t n, std::string& text) {
    core::ByteView part;
    if (!Take(n, part)) return false;
    text.assign(reinterpret_cast<const char*>(part.data()), part.size());
    return true;
  }
};

}  // namespace

ThumbnailMaker::Thumbnail ThumbnailMaker::Make(const Request& request) {
  Thumbnail made;
  const core::ByteView bytes(reinterpret_cast<const std::uint8_t*>(request.bytes.data()), request.bytes.size());
  // A picture whose header passes the size checks can still need more memory than is left (a 64-megapixel
  // image is 256 MiB decoded): it is then a picture that did not decode, never an exception out of a worker.
  try {
    auto decoded = request.asGif ? ImageCodec::DecodeGifFirstFrame(
                                       bytes, [&made](const std::string& comment) { made.comments.push_back(comment); })
                                 : ImageCodec::Decode(bytes, request.vectorSize);
    if (!decoded) {
      made.decodeError = decoded.Error();
      return made;
    }
    made.image = ImageCodec::Resize(**decoded, request.size, request.size);
    if (auto png = ImageCodec::EncodePng(*made.image))
      made.png = std::move(png).Value();
    else
      made.encodeError = png.Error();
  } catch (const std::bad_alloc&) {
    made.image.reset();
    made.png.clear();
    made.encodeError.clear();
    made.decodeError = "not enough memory to decode the image";
  }
  return made;
}

// Magic, width, height (0 × 0: no image), the lengths of the decode reason, the encode reason and the PNG,
// the number of comments; then the RGBA texels, the two reasons, the PNG, and each comment after its length.
core::Bytes ThumbnailMaker::Pack(const Thumbnail& thumbnail) {
  core::Bytes out(std::begin(Magic), std::end(Magic));
  const std::vector<std::uint8_t>* texels = thumbnail.image ? &thumbnail.image->Pixels() : nullptr;
  PutLength(out, texels ? thumbnail.image->Width() : 0);
  PutLength(out, texels ? thumbnail.image->Height() : 0);
  PutLength(out, thumbnail.decodeError.size());
  PutLength(out, thumbnail.encodeError.size());
  PutLength(out, thumbnail.png.size());
  PutLength(out, thumbnail.comments.size());
  if (texels) out.insert(out.end(), texels->begin(), texels->end());
  PutText(out, thumbnail.decodeError);
  PutText(out, thumbnail.encodeError);
  out.insert(out.end(), thumbnail.png.begin(), thumbnail.png.end());
  for (const auto& comment : thumbnail.comments) {
    PutLength(out, comment.size());
    PutText(out, comment);
  }
  return out;
}

core::Result<ThumbnailMaker::Thumbnail> ThumbnailMaker::Unpack(core::ByteView packed) {
  if (packed.size() < sizeof Magic || std::memcmp(packed.data(), Magic, sizeof Magic) != 0)
    return core::Fail("not a packed thumbnail");
  Reader in{packed.subspan(sizeof Magic)};
  std::uint64_t width = 0, height = 0, decodeError = 0, encodeError = 0, png = 0, comments = 0;
  if (!in.Length(width) || !in.Length(height) || !in.Length(decodeError) || !in.Length(encodeError) ||
      !in.Length(png) || !in.Length(comments))
    return core::Fail("packed thumbnail is cut short");
  if ((width == 0) != (height == 0) || width > ImageCodec::MaxSide || height > ImageCodec::MaxSide)
    return core::Fail("packed thumbnail has a bad size");
  Thumbnail t;
  core::ByteView part;
  if (!in.Take(width * height * 4, part)) return core::Fail("packed thumbnail is cut short");
  if (width > 0)
    t.image = Texture::Create(static_cast<int>(width), static_cast<int>(height),
                              std::vector<std::uint8_t>(part.begin(), part.end()));
  if (!in.Text(decodeError, t.decodeError) || !in.Text(encodeError, t.encodeError) || !in.Take(png, part))
    return core::Fail("packed thumbnail is cut short");
  t.png.assign(part.begin(), part.end());
  // Each comment takes at least its 4-byte length: a count larger than that cannot be real.
  if (comments > in.rest.size() / 4) return core::Fail("packed thumbnail is cut short");
  for (std::uint64_t i = 0; i < comments; ++i) {
    std::uint64_t n = 0;
    std::string& comment = t.comments.emplace_back();
    if (!in.Length(n) || !in.Text(n, comment)) return core::Fail("packed thumbnail is cut short");
  }
  if (!in.rest.empty()) return core::Fail("packed thumbnail has bytes after its end");
  return t;
}

}  // namespace vantry::engine
