/*
 * Feeds ImageCodec encoded images made in memory and checks the size, pixels or error text that
 * come back. Small writers over stb, libwebp, libpng and giflib produce the well-formed files, and
 * the damaged ones are mostly these files cut short or with bytes overwritten. Decoding is tested
 * per format, then scaling to a limit, then refusal with a reason. Resize is tested apart, against
 * averages worked out by hand.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stb/stb_image_write.h>
#include <webp/encode.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/ImageCodec.h"
#include "engine/Texture.h"

namespace vantry::engine {
namespace {

// A pixel is dark when x + y is odd: (0,0) is 250,20,30 and (1,0) is 10,20,200. Neighbours always
// differ, so a shifted or swapped pixel shows up in a comparison.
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

// Output callback shared by the stb writers and libpng. An encoder may deliver its file in several
// pieces, so each call adds to the end of the Bytes passed as context.
void Append(void* context, void* data, int n) {
  auto* o = static_cast<core::Bytes*>(context);
  o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + n);
}

core::Bytes Jpeg(const Texture& t) {
  core::Bytes out;
  stbi_write_jpg_to_func(Append, &out, t.Width(), t.Height(), 4, t.Pixels().data(), 90);
  return out;
}

core::Bytes Bmp(const Texture& t) {
  core::Bytes out;
  stbi_write_bmp_to_func(Append, &out, t.Width(), t.Height(), 4, t.Pixels().data());
  return out;
}

core::Bytes Webp(const Texture& t) {
  std::uint8_t* data = nullptr;
  // Lossless, so the WebP case can ask for a tolerance of 0. The library allocates the buffer,
  // which is why it is copied out and then released with WebPFree.
  std::size_t n = WebPEncodeLosslessRGBA(t.Pixels().data(), t.Width(), t.Height(), t.Width() * 4, &data);
  core::Bytes out(data, data + n);
  WebPFree(data);
  return out;
}

// A 2×1 palette PNG: index 0 opaque red, index 1 fully clear blue.
core::Bytes PalettePng() {
  core::Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &out, [](png_structp p, png_bytep d, png_size_t n) { Append(png_get_io_ptr(p), d, static_cast<int>(n)); },
      nullptr);
  png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[2] = {{255, 0, 0}, {0, 0, 255}};
  png_set_PLTE(png, info, colours, 2);
  png_byte alpha[2] = {255, 0};
  png_set_tRNS(png, info, alpha, 2, nullptr);
  // Writes the chunks that precede the pixels, so the palette and its transparency must be set by
  // now.
  png_write_info(png, info);
  png_byte row[2] = {0, 1};
  png_write_row(png, row);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A GIF with a 6x4 logical screen, a comment, then a 2x2 first frame at (3,1) whose index 0 is transparent,
// then a second full-screen frame that must not be used.
core::Bytes MakeGif(int screenW = 6, int screenH = 4) {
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
  // Selects GIF89a, the version that has comment and control extensions. It comes before the
  // screen descriptor because giflib writes the version in the file header at that call.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenW, screenH, 2, 0, map);
  EGifPutComment(gif, "made by the test");
  GifByteType control[4] = {0x01, 0, 0, 0};  // transparent flag, index 0
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
  // Left 3, top 1, size 2x2. With the rows below, (3,1) is red, (4,1) green, (3,2) transparent and
  // (4,2) blue. The control extension has to come just before this frame, since it applies to the
  // next image only.
  EGifPutImageDesc(gif, 3, 1, 2, 2, false, nullptr);
  GifPixelType row1[2] = {1, 2}, row2[2] = {0, 3};
  EGifPutLine(gif, row1, 2);
  EGifPutLine(gif, row2, 2);
  EGifPutImageDesc(gif, 0, 0, 6, 4, false, nullptr);
  // All 24 pixels are blue, so a decoder that went on to this frame would paint over the clear
  // area the first one leaves.
  std::vector<GifPixelType> full(24, 3);
  EGifPutLine(gif, full.data(), 24);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A baseline JPEG whose one Huffman table claims 255 codes of every length (4080 in all), as a crafted
// NFT image would; a decoder that trusts the counts writes far past its 256-entry table.
core::Bytes JpegWithOversizedHuffmanTable() {
  // Start of image, then a quantisation table segment: its length 0x43 is 67, made of 2 length
  // bytes, 1 table id and the 64 values added next.
  core::Bytes j = {0xff, 0xd8, 0xff, 0xdb, 0x00, 0x43, 0x00};
  j.insert(j.end(), 64, 1);
  const std::uint8_t frame[] = {0xff, 0xc0, 0x00, 0x0b, 0x08, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00};
  j.insert(j.end(), std::begin(frame), std::end(frame));
  // The length field counts itself (2), the table id with its 16 counts (17) and the 4080 values:
  // 4099, stored as 0x10 0x03. The segment is therefore as long as it says, and only the sum of
  // its counts is out of range.
  const std::size_t codes = 16 * 255, length = 2 + 17 + codes;
  j.insert(j.end(), {0xff, 0xc4, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 0x00});
  j.insert(j.end(), 16, 255);
  for (std::size_t i = 0; i < codes; ++i) j.push_back(static_cast<std::uint8_t>(i));
  const std::uint8_t scan[] = {0xff, 0xda, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3f, 0x00};
  j.insert(j.end(), std::begin(scan), std::end(scan));
  j.insert(j.end(), 64, 0x55);
  j.insert(j.end(), {0xff, 0xd9});
  return j;
}

// Overwrites four bytes in place, highest first, as PNG stores its numbers: 100000 becomes 00 01
// 86 a0. The buffer must already reach at + 4.
void PutBig32(core::Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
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

TEST(ImageCodecTest, EveryFormatDecodesToItsSizeAndColours) {
  // Two 8×8 blocks, so that JPEG's blocks and chroma subsampling keep the colours.
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 16 * 8; ++i)
    px.insert(px.end(), {static_cast<std::uint8_t>(i % 16 < 8 ? 250 : 10), 20,
                         static_cast<std::uint8_t>(i % 16 < 8 ? 30 : 200), 255});
  const auto image = Texture::Create(16, 8, std::move(px));
  struct Case {
    const char* name;
    core::Bytes bytes;
    int tolerance;  // JPEG is lossy
  };
  const std::vector<Case> cases = {
      {"JPEG", Jpeg(*image), 40},
      {"WebP", Webp(*image), 0},
      {"BMP", Bmp(*image), 0},
  };
  for (const Case& c : cases) {
    auto back = ImageCodec::Decode(c.bytes);
    ASSERT_TRUE(back) << c.name << ": " << back.Error();
    ASSERT_EQ(back.Value()->Width(), 16) << c.name;
    ASSERT_EQ(back.Value()->Height(), 8) << c.name;
    // In rows of 16 these are (0,0), (2,2), (13,2) and (15,7): two in each colour half, none
    // beside the edge at x = 8 where JPEG may blur.
    for (int i : {0, 34, 45, 127})
      for (int ch = 0; ch < 4; ++ch)
        EXPECT_NEAR(back.Value()->Pixels()[i * 4 + ch], image->Pixels()[i * 4 + ch], c.tolerance)
            << c.name << " pixel " << i << " channel " << ch;
  }

  auto palette = ImageCodec::Decode(PalettePng());
  ASSERT_TRUE(palette) << palette.Error();
  EXPECT_EQ(std::vector<std::uint8_t>(Pixel(*palette.Value(), 0, 0), Pixel(*palette.Value(), 0, 0) + 4),
            (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(*palette.Value(), 1, 0)[3], 0) << "the palette's transparency is kept";
}

TEST(ImageCodecTest, SvgIsRasterisedToFitTheAskedSize) {
  const std::string svg = R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500">)"
                          R"(<rect x="0" y="0" width="500" height="500" fill="#ff0000"/>)"
                          R"(<rect x="500" y="0" width="500" height="500" fill="#0000ff"/></svg>)";
  // The longer side becomes 64, a scale of 0.064, so 1000x500 gives 64x32 and the colours meet at
  // x = 32. The samples at 10 and 50 lie well inside each half.
  auto small = ImageCodec::Decode(core::ToBytes(svg), 64);
  ASSERT_TRUE(small) << small.Error();
  EXPECT_EQ(small.Value()->Width(), 64);
  EXPECT_EQ(small.Value()->Height(), 32);
  EXPECT_EQ(Pixel(*small.Value(), 10, 16)[0], 255);
  EXPECT_EQ(Pixel(*small.Value(), 10, 16)[3], 255);
  EXPECT_EQ(Pixel(*small.Value(), 50, 16)[2], 255);
  auto fallback = ImageCodec::Decode(core::ToBytes(svg));
  ASSERT_TRUE(fallback) << fallback.Error();
  EXPECT_EQ(fallback.Value()->Width(), ImageCodec::DefaultVectorSize);
}

TEST(ImageCodecTest, LargeImagesAreScaledDownToFitNotRefused) {
  // Four columns too wide. Reading x = 4000 below needs a limit above 4000, so the height loses
  // less than 0.1 of a pixel and rounds back to 100.
  const auto wide = Texture::Solid(ImageCodec::MaxSide + 4, 100, 20, 200, 60);
  auto png = ImageCodec::Decode(ImageCodec::EncodePng(*wide).Value());
  ASSERT_TRUE(png) << png.Error();
  EXPECT_EQ(png.Value()->Width(), ImageCodec::MaxSide);
  EXPECT_EQ(png.Value()->Height(), 100);
  EXPECT_EQ(Pixel(*png.Value(), 4000, 50)[1], 200);

  // Twice the limit in height, so both sides are halved: 6 wide becomes 3.
  auto gif = ImageCodec::Decode(MakeGif(6, ImageCodec::MaxSide * 2));
  ASSERT_TRUE(gif) << gif.Error();
  EXPECT_EQ(gif.Value()->Width(), 3);
  EXPECT_EQ(gif.Value()->Height(), ImageCodec::MaxSide);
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

TEST(ImageCodecTest, DamagedInputIsRefusedWithItsReason) {
  const auto png = ImageCodec::EncodePng(*Checker(32, 32)).Value();
  const auto gif = MakeGif();
  const auto webp = Webp(*Checker(32, 32));
  const auto jpeg = Jpeg(*Checker(32, 32));
  auto pngSized = [&](std::uint32_t w, std::uint32_t h) {
    core::Bytes b = png;
    // Width sits at byte 16, after the 8-byte signature and the chunk's length and type; height
    // follows at 20. The header's checksum is not renewed, so the expected messages also require
    // the size to be judged before a checksum mismatch is reported.
    PutBig32(b, 16, w);
    PutBig32(b, 20, h);
    return b;
  };
  auto flipped = [](core::Bytes b, std::size_t at) {
    for (std::size_t i = at; i < at + 8 && i < b.size(); ++i) b[i] ^= 0x5a;
    return b;
  };
  auto cut = [](const core::Bytes& b, std::size_t n) { return core::Bytes(b.begin(), b.begin() + n); };
  core::Bytes webpNoBitstream = cut(webp, 12);
  core::Bytes bigChunk = png;
  // Offset 33 is 8 for the signature plus 25 for the header chunk: length 4, type 4, data 13,
  // checksum 4. The next chunk's length field starts there.
  PutBig32(bigChunk, 33, 0x7fffffff);  // the chunk after IHDR
  core::Bytes hugeGif = MakeGif();
  hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = 0xff;  // 65535 × 65535 logical screen

  struct Case {
    const char* name;
    core::Bytes bytes;
    const char* reason;
  };
  // The offsets follow each format's layout. A PNG's end chunk takes its last 12 bytes, so cutting
  // 12 removes exactly that, while 30 from the end reaches back into the pixel data. A GIF's
  // header and screen descriptor take 13 bytes. The AVIF string is given its length, 28, because
  // it holds null bytes that would otherwise end it.
  const std::vector<Case> cases = {
      {"empty", {}, "no image data"},
      {"an error page", core::ToBytes("<html>404 Not Found</html>"), "not an image in a known format"},
      {"PNG cut inside its header", cut(png, 20), "PNG header is missing or damaged"},
      {"PNG of no width", pngSized(0, 32), "PNG image has no size"},
      {"PNG claiming 100000 x 100000", pngSized(100000, 100000), "PNG image too large to decode: 100000x100000"},
      {"PNG with its pixel data damaged", flipped(png, png.size() - 30), "PNG image could not be decoded"},
      {"PNG cut inside its pixel data", cut(png, png.size() - 30), "PNG chunk is cut short"},
      {"PNG without its end chunk", cut(png, png.size() - 12), "PNG ends before its last chunk"},
      {"PNG chunk claiming 2 GiB", bigChunk, "PNG chunk is cut short"},
      {"JPEG with a 4080-code Huffman table", JpegWithOversizedHuffmanTable(),
       "JPEG Huffman table is damaged: 4080 codes (at most 256)"},
      {"JPEG cut before its image data", cut(jpeg, 40), "JPEG"},
      {"GIF cut after its screen", cut(gif, 13), "GIF"},
      {"GIF cut inside its first frame", cut(gif, 40), "GIF"},
      {"GIF of a 65535 x 65535 screen", hugeGif, "GIF image too large to decode: 65535x65535"},
      {"GIF header alone", core::ToBytes("GIF89a\xff\xff\xff\xff"), "not a GIF"},
      {"WebP without a bitstream", webpNoBitstream, "WebP header is missing or damaged"},
      {"WebP with its bitstream damaged", flipped(webp, 21), "WebP"},
      {"WebP cut inside its bitstream", cut(webp, webp.size() - 10), "WebP image could not be decoded"},
      {"BMP cut inside its header", core::ToBytes("BM\x10\x00\x00\x00"), "BMP header is missing or damaged"},
      {"AVIF where this build reads none",
       core::ToBytes(std::string("\0\0\0\x1c"
                                 "ftypavif\0\0\0\0mif1avifmiaf",
                                 28)),
       "AVIF images are not supported by this build"},
      {"SVG without a drawing", core::ToBytes("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"), "SVG"},
  };
  for (const Case& c : cases) {
    auto decoded = ImageCodec::Decode(c.bytes);
    ASSERT_FALSE(decoded) << c.name;
    // The reason need only occur somewhere in the error, so entries such as "GIF" or "WebP" check
    // just that the format is named.
    EXPECT_NE(decoded.Error().find(c.reason), std::string::npos) << c.name << ": " << decoded.Error();
  }
}

TEST(ImageCodecTest, ResizeIsAnAreaAverage) {
  auto row = [](std::vector<std::uint8_t> grey) {
    std::vector<std::uint8_t> px;
    for (auto v : grey) px.insert(px.end(), {v, v, v, 255});
    return Texture::Create(static_cast<int>(grey.size()), 1, std::move(px));
  };
  auto reds = [](const Texture& t) {
    std::vector<int> r;
    for (int x = 0; x < t.Width(); ++x) r.push_back(Pixel(t, x, 0)[0]);
    return r;
  };
  struct Case {
    std::vector<std::uint8_t> source;
    int width;
    std::vector<int> expected;
  };
  // In the first case each target covers 1.5 source pixels: (0 + 90 / 2) / 1.5 = 30 and (90 / 2 +
  // 180) / 1.5 = 150. In the second the middle target takes equal parts of 0 and 255, and 127.5
  // rounds up to 128.
  const std::vector<Case> cases = {
      {{0, 90, 180}, 2, {30, 150}},                 // 1.5 source pixels each: the middle one split
      {{0, 255}, 3, {0, 128, 255}},                 // growing: the middle target straddles both
      {{10, 20, 30, 40, 50, 60}, 3, {15, 35, 55}},  // integer ratio: block means
      {{10, 11}, 1, {11}},                          // 10.5 rounds up
      {{7}, 4, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) EXPECT_EQ(reds(*ImageCodec::Resize(*row(c.source), c.width, 1)), c.expected);

  // In two dimensions an integer ratio gives each block's exact mean, every channel alike.
  auto checker = Checker(300, 300);
  // Each target pixel covers a 4x4 block with 8 light and 8 dark pixels, so blue is (30 + 200) / 2
  // = 115.
  auto small = ImageCodec::Resize(*checker, 75, 75);
  ASSERT_EQ(small->Width(), 75);
  ASSERT_EQ(small->Height(), 75);
  for (int y : {0, 37, 74})
    for (int x : {0, 41, 74}) {
      EXPECT_EQ(Pixel(*small, x, y)[0], 130) << x << "," << y;  // (10 + 250) / 2
      EXPECT_EQ(Pixel(*small, x, y)[2], 115);
      EXPECT_EQ(Pixel(*small, x, y)[3], 255);
    }
  // Sizes of zero or below are raised to 1, so the result is a single pixel of 4 bytes.
  EXPECT_EQ(ImageCodec::Resize(*checker, 0, -3)->Pixels().size(), 4u);
}

}  // namespace
}  // namespace vantry::engine
