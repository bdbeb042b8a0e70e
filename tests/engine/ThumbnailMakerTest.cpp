/*
 * Covers turning downloaded image bytes into a small picture with its PNG and any GIF comments,
 * and packing that result into bytes and back. Good results are compared with the codec's own
 * output, and refused ones by the reason they carry. The packed form is then damaged in several
 * ways, each of which Unpack must refuse.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ImageCodec.h"
#include "engine/Texture.h"
#include "engine/ThumbnailMaker.h"

namespace vantry::engine {
namespace {

std::string PngOf(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  // A fixed pattern that varies from byte to byte, alpha included, so that a wrong resize shows
  // and every run gets the same image.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 7 % 251);
  auto png = ImageCodec::EncodePng(*Texture::Create(w, h, std::move(px))).Value();
  return std::string(png.begin(), png.end());
}

// A 1 × 1 GIF (a two-colour palette, pixel 0 black) with a comment extension before its image.
const std::string GifWithComment(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00"
    "\x00\x00\x00\xff\xff\xff"
    "\x21\xfe\x05hello\x00"
    "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00"
    "\x02\x02\x44\x01\x00\x3b",
    43);

ThumbnailMaker::Request Ask(std::string bytes, bool asGif = false) {
  // The last number is the side of the thumbnail: the tests expect results of 16 × 16.
  return ThumbnailMaker::Request{std::move(bytes), asGif, 64, 16};
}

TEST(ThumbnailMakerTest, MakesTheResizedImageAndItsPng) {
  const std::string png = PngOf(40, 30);
  auto made = ThumbnailMaker::Make(Ask(png));
  ASSERT_TRUE(made.image) << made.decodeError;
  const core::ByteView bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  // The expected picture is made by the codec directly; 40 × 30 becomes a square 16 × 16, so the
  // proportions are not kept.
  auto expected = ImageCodec::Resize(*ImageCodec::Decode(bytes).Value(), 16, 16);
  EXPECT_EQ(made.image->Pixels(), expected->Pixels());
  EXPECT_EQ(made.png, ImageCodec::EncodePng(*expected).Value());
  EXPECT_TRUE(made.decodeError.empty());
  EXPECT_TRUE(made.encodeError.empty());

  auto gif = ThumbnailMaker::Make(Ask(GifWithComment, true));
  ASSERT_TRUE(gif.image) << gif.decodeError;
  EXPECT_EQ(gif.comments, std::vector<std::string>{"hello"});
  EXPECT_EQ(gif.image->Pixels()[3], 255) << "the one pixel, opaque black, filling the thumbnail";
}

TEST(ThumbnailMakerTest, AnImageThatDoesNotDecodeGivesTheCodecsReasonAndNoPng) {
  std::string bomb = PngOf(8, 8);
  // A PNG's width and height sit at bytes 16 to 23, after the 8-byte signature and the 8 bytes of
  // the first chunk's length and type. The explicit length 8 is needed because the text starts
  // with a zero byte.
  bomb.replace(16, 8, std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0", 8));  // 100000 × 100000 in its header
  struct Case {
    ThumbnailMaker::Request request;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {Ask(bomb), "PNG image too large to decode: 100000x100000"},
      {Ask("<html>404</html>"), "not an image in a known format"},
      {Ask(PngOf(8, 8), true), "not a GIF"},
  };
  for (const auto& c : cases) {
    auto made = ThumbnailMaker::Make(c.request);
    EXPECT_FALSE(made.image) << c.reason;
    EXPECT_TRUE(made.png.empty()) << c.reason;
    // Looks for the reason anywhere in the message, so other text around it is allowed.
    EXPECT_NE(made.decodeError.find(c.reason), std::string::npos) << made.decodeError;
  }
}

TEST(ThumbnailMakerTest, PackedThumbnailsComeBackWhole) {
  auto made = ThumbnailMaker::Make(Ask(GifWithComment, true));
  // Added after Make, so the packed list holds "hello" and an empty text, and the empty one must
  // not be dropped.
  made.comments.push_back("");  // an empty one too
  auto back = ThumbnailMaker::Unpack(ThumbnailMaker::Pack(made));
  ASSERT_TRUE(back) << back.Error();
  ASSERT_TRUE(back->image);
  EXPECT_EQ(back->image->Width(), 16);
  EXPECT_EQ(back->image->Pixels(), made.image->Pixels());
  EXPECT_EQ(back->png, made.png);
  EXPECT_EQ(back->comments, made.comments);

  auto refused = ThumbnailMaker::Make(Ask("nothing"));
  auto none = ThumbnailMaker::Unpack(ThumbnailMaker::Pack(refused));
  // A refused image still packs and unpacks successfully: the result has no image but keeps its
  // decodeError, so callers must check both levels.
  ASSERT_TRUE(none) << none.Error();
  EXPECT_FALSE(none->image);
  EXPECT_EQ(none->decodeError, refused.decodeError);
}

TEST(ThumbnailMakerTest, UnpackRefusesWhatDoesNotAddUp) {
  const core::Bytes packed = ThumbnailMaker::Pack(ThumbnailMaker::Make(Ask(GifWithComment, true)));
  // Tries every shorter length, from nothing at all to a single missing byte.
  for (std::size_t n = 0; n < packed.size(); ++n)
    EXPECT_FALSE(ThumbnailMaker::Unpack(core::ByteView(packed.data(), n))) << "cut to " << n << " bytes";
  core::Bytes longer = packed;
  // One byte too many is refused as well, so the packed form must be used up exactly.
  longer.push_back(0);
  EXPECT_FALSE(ThumbnailMaker::Unpack(longer));
  // Lengths that claim more than is there: a width far past any image, a count of comments in the billions.
  for (std::size_t at : {std::size_t{4}, std::size_t{24}}) {
    core::Bytes lying = packed;
    // Sets the highest byte of a four-byte length stored lowest byte first: the width 16 becomes
    // 0x7f000010, over two billion.
    lying[at + 3] = 0x7f;
    EXPECT_FALSE(ThumbnailMaker::Unpack(lying)) << "length at " << at;
  }
  core::Bytes foreign = packed;
  // The bytes before the width mark the format, and a change in the first one is enough for a
  // refusal.
  foreign[0] = 'X';
  EXPECT_FALSE(ThumbnailMaker::Unpack(foreign));
}

}  // namespace
}  // namespace vantry::engine
