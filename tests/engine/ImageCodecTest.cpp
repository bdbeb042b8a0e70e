#include <gif_lib.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace vantry::engine {
namespace {

std::shared_ptr<Texture> Checker(int w, int h) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h * 4));
  for (int i = 0; i < w * h; ++i) {
    bool dark = ((i % w) + (i / w)) % 2;
    px[i * 4 + 0] = dark ? 10 : 250;
    px[i * 4 + 1] = 20;
    px[i * 4 + 2] = dark ? 200 : 30;
    px[i * 4 + 3] = 255;
  }
  return Texture::Create(w, h, std::move(px));
}

// A GIF with a 6x4 logical screen, a comment, then a 2x2 first frame at (3,1) whose index 0 is transparent,
// then a second full-screen frame that must not be used.
core::Bytes MakeGif() {
  core::Bytes out;
  auto write = [](GifFileType* g, const GifByteType* data, int n) {
    auto* o = static_cast<core::Bytes*>(g->UserData);
    o->insert(o->end(), data, data + n);
    return n;
  };
  int error = 0;
  GifFileType* gif = EGifOpen(&out, write, &error);
  GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 6, 4, 2, 0, map);
  EGifPutComment(gif, "made by the test");
  GifByteType control[4] = {0x01, 0, 0, 0};  // transparent flag, index 0
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  EGifPutImageDesc(gif, 3, 1, 2, 2, false, nullptr);
  GifPixelType row1[2] = {1, 2}, row2[2] = {0, 3};
  EGifPutLine(gif, row1, 2);
  EGifPutLine(gif, row2, 2);
  EGifPutImageDesc(gif, 0, 0, 6, 4, false, nullptr);
  std::vector<GifPixelType> full(24, 3);
  EGifPutLine(gif, full.data(), 24);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

const std::uint8_t* Pixel(const Texture& t, int x, int y) { return &t.Pixels()[(y * t.Width() + x) * 4]; }

TEST(ImageCodecTest, PngRoundTripKeepsEveryPixel) {
  auto image = Checker(7, 5);
  auto png = ImageCodec::EncodePng(*image);
  ASSERT_TRUE(png);
  auto back = ImageCodec::Decode(png.Value());
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back.Value()->Width(), 7);
  EXPECT_EQ(back.Value()->Pixels(), image->Pixels());
}

TEST(ImageCodecTest, JpegDecodesToItsSize) {
  auto image = Checker(16, 8);
  core::Bytes jpg;
  stbi_write_jpg_to_func(
      [](void* c, void* d, int n) {
        auto* o = static_cast<core::Bytes*>(c);
        o->insert(o->end(), static_cast<std::uint8_t*>(d), static_cast<std::uint8_t*>(d) + n);
      },
      &jpg, 16, 8, 4, image->Pixels().data(), 90);
  auto back = ImageCodec::Decode(jpg);
  ASSERT_TRUE(back) << back.Error();
  EXPECT_EQ(back.Value()->Width(), 16);
  EXPECT_EQ(back.Value()->Height(), 8);
}

TEST(ImageCodecTest, GifGivesItsFirstFrameOnTheLogicalScreenAndReportsComments) {
  std::vector<std::string> comments;
  auto gif = MakeGif();
  auto frame = ImageCodec::DecodeGifFirstFrame(gif, [&](const std::string& c) { comments.push_back(c); });
  ASSERT_TRUE(frame) << frame.Error();
  const Texture& t = *frame.Value();
  EXPECT_EQ(t.Width(), 6);
  EXPECT_EQ(t.Height(), 4);
  EXPECT_EQ(comments, (std::vector<std::string>{"made by the test"}));
  EXPECT_EQ(Pixel(t, 3, 1)[0], 255) << "red at the frame's origin";
  EXPECT_EQ(Pixel(t, 4, 1)[1], 255) << "green next to it";
  EXPECT_EQ(Pixel(t, 3, 2)[3], 0) << "the transparent index stays clear";
  EXPECT_EQ(Pixel(t, 4, 2)[2], 255);
  EXPECT_EQ(Pixel(t, 0, 0)[3], 0) << "outside the first frame: clear, not the second frame's blue";
  auto viaDecode = ImageCodec::Decode(gif);
  ASSERT_TRUE(viaDecode);
  EXPECT_EQ(viaDecode.Value()->Pixels(), t.Pixels());
}

TEST(ImageCodecTest, DamagedInputIsAnErrorNotACrash) {
  auto png = ImageCodec::EncodePng(*Checker(4, 4)).Value();
  auto gif = MakeGif();
  std::vector<core::Bytes> cases = {
      {},
      core::ToBytes("<html>404 Not Found</html>"),
      core::Bytes(png.begin(), png.begin() + 20),
      core::Bytes(gif.begin(), gif.begin() + 13),
      core::Bytes(gif.begin(), gif.begin() + 40),
      core::ToBytes("GIF89a\xff\xff\xff\xff"),
  };
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(ImageCodec::Decode(cases[i])) << "case " << i;
}

TEST(ImageCodecTest, ResizeAveragesIntoTheTargetSize) {
  auto half = Texture::Create(4, 2, {255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255});
  auto small = ImageCodec::Resize(*half, 2, 1);
  EXPECT_EQ(small->Width(), 2);
  EXPECT_EQ(small->Height(), 1);
  EXPECT_GT(Pixel(*small, 0, 0)[0], 200);
  EXPECT_LT(Pixel(*small, 1, 0)[0], 60);
  auto big = ImageCodec::Resize(*Checker(300, 300), 75, 75);
  EXPECT_EQ(big->Pixels().size(), 75u * 75u * 4u);
}

}  // namespace
}  // namespace vantry::engine
