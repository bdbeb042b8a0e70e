#include "engine/ImageCodec.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "engine/Texture.h"

#if defined(__SANITIZE_ADDRESS__)
#define VANTRY_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTRY_LEAK_CHECKS 1
#endif
#endif
#ifdef VANTRY_LEAK_CHECKS
#include <sanitizer/lsan_interface.h>
#endif

// The PNG writer of thumbnails; decoding goes through SDL_image and giflib.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace vantry::engine {

namespace {

enum class Format { Png, Jpeg, Gif, Webp, Bmp, Avif, Svg, Unknown };

bool StartsWith(core::ByteView b, std::size_t at, const char* magic) {
  const std::size_t n = std::strlen(magic);
  return b.size() >= at + n && std::memcmp(b.data() + at, magic, n) == 0;
}

std::uint32_t Big16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Big32(const std::uint8_t* p) { return (Big16(p) << 16) | Big16(p + 2); }
std::uint32_t Little16(const std::uint8_t* p) { return (std::uint32_t{p[1]} << 8) | p[0]; }
std::int32_t Little32(const std::uint8_t* p) {
  return static_cast<std::int32_t>((std::uint32_t{Little16(p + 2)} << 16) | Little16(p));
}

struct SdlRead {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using ReadStream = std::unique_ptr<SDL_RWops, SdlRead>;
struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

ReadStream Open(core::ByteView bytes) {
  return ReadStream(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())));
}

// The codecs SDL_image brought up, once per process. Its loaders re-check these flags on every call but
// change nothing once they are set, so loads may run on several threads after this.
int SdlImageFormats() {
  static const int formats = IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP | IMG_INIT_AVIF);
  return formats;
}

Format Sniff(core::ByteView b) {
  if (StartsWith(b, 0, "\x89PNG\r\n\x1a\n")) return Format::Png;
  if (StartsWith(b, 0, "\xff\xd8\xff")) return Format::Jpeg;
  if (StartsWith(b, 0, "GIF8")) return Format::Gif;
  if (StartsWith(b, 0, "RIFF") && StartsWith(b, 8, "WEBP")) return Format::Webp;
  if (StartsWith(b, 0, "BM")) return Format::Bmp;
  // An ISO media file whose major brand is an AVIF image or sequence (told even where SDL_image reads none).
  if (StartsWith(b, 4, "ftyp") && (StartsWith(b, 8, "avif") || StartsWith(b, 8, "avis"))) return Format::Avif;
  ReadStream rw = Open(b);
  if (rw && IMG_isSVG(rw.get())) return Format::Svg;
  return Format::Unknown;
}

struct Size {  // 64 bits on every target: a 32-bit long (the browser build's) cannot hold a header's fields
  std::int64_t width = 0;
  std::int64_t height = 0;
};

core::Result<Size> PngSize(core::ByteView b) {
  // The signature, then the IHDR chunk, which must come first: length, type, width, height.
  if (b.size() < 24 || !StartsWith(b, 12, "IHDR")) return core::Fail("PNG header is missing or damaged");
  // Every chunk (length, type, data, CRC) must lie inside the file: SDL_image's reader does not stop at
  // the end of its input, and libpng would checksum a claimed 2 GiB of nothing.
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::size_t length = Big32(b.data() + at);
    if (length > b.size() - at - 8 || b.size() - at - 8 - length < 4) return core::Fail("PNG chunk is cut short");
    if (StartsWith(b, at + 4, "IEND")) return Size{Big32(b.data() + 16), Big32(b.data() + 20)};
    at += 12 + length;
  }
  return core::Fail("PNG ends before its last chunk");
}

// Walks the marker segments up to the first scan: the frame's size, and every Huffman table checked to
// hold at most the 256 codes the format allows (decoders index fixed tables by these counts).
core::Result<Size> JpegSize(core::ByteView b) {
  std::optional<Size> size;
  std::size_t at = 2;
  for (;;) {
    while (at < b.size() && b[at] == 0xff) ++at;  // fill bytes, and each marker's own 0xff
    if (at >= b.size()) return core::Fail("JPEG ends before its image data");
    const std::uint8_t marker = b[at++];
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // segments without a length
    if (marker == 0xd9) return core::Fail("JPEG ends before its image data");
    if (at + 2 > b.size()) return core::Fail("JPEG segment is cut short");
    const std::size_t length = Big16(b.data() + at);
    if (length < 2 || at + length > b.size()) return core::Fail("JPEG segment is cut short");
    const std::uint8_t* segment = b.data() + at + 2;
    const std::size_t segmentSize = length - 2;
    if (marker == 0xda) {
      if (!size) return core::Fail("JPEG has no frame header before its image data");
      return *size;
    }
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (segmentSize < 6) return core::Fail("JPEG frame header is damaged");
      size = Size{Big16(segment + 3), Big16(segment + 1)};
    }
    if (marker == 0xc4) {
      for (std::size_t t = 0; t < segmentSize;) {
        if (t + 17 > segmentSize) return core::Fail("JPEG Huffman table is cut short");
        std::size_t codes = 0;
        for (int i = 1; i <= 16; ++i) codes += segment[t + i];
        if (codes > 256)
          return core::Fail("JPEG Huffman table is damaged: " + std::to_string(codes) + " codes (at most 256)");
        t += 17 + codes;
        if (t > segmentSize) return core::Fail("JPEG Huffman table is cut short");
      }
    }
    at += length;
  }
}

core::Result<Size> WebpSize(core::ByteView b) {
  int w = 0, h = 0;
  if (!WebPGetInfo(b.data(), b.size(), &w, &h)) return core::Fail("WebP header is missing or damaged");
  return Size{w, h};
}

core::Result<Size> BmpSize(core::ByteView b) {
  // File header (14 bytes), then the info header: its size, then width and height (16-bit fields in the
  // old 12-byte form; rows run top to bottom when the height is negative).
  if (b.size() < 26) return core::Fail("BMP header is missing or damaged");
  if (Little32(b.data() + 14) == 12) return Size{Little16(b.data() + 18), Little16(b.data() + 20)};
  const std::int64_t w = Little32(b.data() + 18), h = Little32(b.data() + 22);
  return Size{w, h < 0 ? -h : h};
}

core::Status CheckSize(const char* format, const Size& s) {
  if (s.width <= 0 || s.height <= 0) return core::Fail(std::string(format) + " image has no size");
  if (s.width > ImageCodec::MaxDecodePixels / s.height)
    return core::Fail(std::string(format) + " image too large to decode: " + std::to_string(s.width) + "x" +
                      std::to_string(s.height));
  return core::Success();
}

// An image no larger than MaxSide on either side: `image` itself, or an area-averaged copy scaled to fit.
std::shared_ptr<Texture> FitWithin(std::shared_ptr<Texture> image) {
  const int w = image->Width(), h = image->Height();
  if (w <= ImageCodec::MaxSide && h <= ImageCodec::MaxSide) return image;
  const double scale =
      std::min(static_cast<double>(ImageCodec::MaxSide) / w, static_cast<double>(ImageCodec::MaxSide) / h);
  const int fitW = std::clamp(static_cast<int>(std::lround(w * scale)), 1, ImageCodec::MaxSide);
  const int fitH = std::clamp(static_cast<int>(std::lround(h * scale)), 1, ImageCodec::MaxSide);
  return ImageCodec::Resize(*image, fitW, fitH);
}

core::Result<std::shared_ptr<Texture>> FromSurface(SDL_Surface* decoded, const char* format) {
  if (!decoded) return core::Fail(std::string(format) + " image could not be decoded: " + SDL_GetError());
  Surface owned(decoded);
  if (auto size = CheckSize(format, Size{decoded->w, decoded->h}); !size) return core::Fail(size.Error());
  Surface rgba(SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0));
  owned.reset();
  if (!rgba) return core::Fail(std::string(format) + " image could not be converted: " + SDL_GetError());
  const auto w = static_cast<std::size_t>(rgba->w), h = static_cast<std::size_t>(rgba->h);
  std::vector<std::uint8_t> pixels(w * h * 4);
  if (SDL_MUSTLOCK(rgba.get())) SDL_LockSurface(rgba.get());
  for (std::size_t y = 0; y < h; ++y)
    std::memcpy(&pixels[y * w * 4],
                static_cast<const std::uint8_t*>(rgba->pixels) + y * static_cast<std::size_t>(rgba->pitch), w * 4);
  if (SDL_MUSTLOCK(rgba.get())) SDL_UnlockSurface(rgba.get());
  auto image = Texture::Create(rgba->w, rgba->h, std::move(pixels));
  rgba.reset();
  return FitWithin(std::move(image));
}

// SDL_image 2.6 does not free nanosvg's image record (16 bytes) when a document turns out to have no
// size: a leak in the library, once per such file. Leak checks skip this one call so that it cannot hide
// a leak of ours; nothing of ours is allocated inside it.
SDL_Surface* LoadSvg(SDL_RWops* rw, int box) {
#ifdef VANTRY_LEAK_CHECKS
  __lsan::ScopedDisabler libraryLeak;
#endif
  return IMG_LoadSizedSVG_RW(rw, box, box);
}

struct GifSource {
  core::ByteView bytes;
  std::size_t offset = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  std::size_t n = std::min(static_cast<std::size_t>(std::max(length, 0)), src->bytes.size() - src->offset);
  std::memcpy(out, src->bytes.data() + src->offset, n);
  src->offset += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

// One source span per target pixel along an axis: target i covers [i·n/m, (i+1)·n/m) of the n source
// pixels; the end pixels count by how much of them is covered, the inner ones fully.
struct Span {
  int first = 0;
  int last = 0;
  float firstWeight = 1;
  float lastWeight = 1;
};

std::vector<Span> Spans(int source, int target) {
  std::vector<Span> spans(static_cast<std::size_t>(target));
  const double step = static_cast<double>(source) / target;
  for (int i = 0; i < target; ++i) {
    const double a = i * step, b = (i + 1 == target) ? source : (i + 1) * step;
    Span& s = spans[static_cast<std::size_t>(i)];
    s.first = std::min(static_cast<int>(a), source - 1);
    s.last = std::clamp(static_cast<int>(std::ceil(b)) - 1, s.first, source - 1);
    if (s.first == s.last) {
      s.firstWeight = static_cast<float>(b - a);
    } else {
      s.firstWeight = static_cast<float>(s.first + 1 - a);
      s.lastWeight = static_cast<float>(b - s.last);
    }
  }
  return spans;
}

float F(std::uint8_t v) { return static_cast<float>(v); }

// Adds `weight` × the horizontal area sums of source row `row` into `into` (4 floats per target pixel).
void AddRow(const std::uint8_t* row, const std::vector<Span>& spans, float weight, float* into) {
  for (const Span& s : spans) {
    const std::uint8_t* p = row + static_cast<std::size_t>(s.first) * 4;
    float r = F(p[0]) * s.firstWeight, g = F(p[1]) * s.firstWeight, b = F(p[2]) * s.firstWeight,
          a = F(p[3]) * s.firstWeight;
    if (s.last > s.first) {
      std::uint32_t ir = 0, ig = 0, ib = 0, ia = 0;  // the fully covered pixels, summed exactly
      for (int x = s.first + 1; x < s.last; ++x) {
        p += 4;
        ir += p[0], ig += p[1], ib += p[2], ia += p[3];
      }
      r += static_cast<float>(ir), g += static_cast<float>(ig), b += static_cast<float>(ib),
          a += static_cast<float>(ia);
      p += 4;
      r += F(p[0]) * s.lastWeight, g += F(p[1]) * s.lastWeight, b += F(p[2]) * s.lastWeight,
          a += F(p[3]) * s.lastWeight;
    }
    into[0] += r * weight, into[1] += g * weight, into[2] += b * weight, into[3] += a * weight;
    into += 4;
  }
}

// SDL keeps an error buffer per thread (every failed call fills it) and frees it only for the threads it
// started itself; a thread of ours that decoded frees it as it ends (the worker pool's, for one).
void FreeSdlThreadStateAtThreadEnd() {
  struct Free {
    Free(const Free&) = delete;
    Free& operator=(const Free&) = delete;
    Free() = default;
    ~Free() { SDL_TLSCleanup(); }
  };
  thread_local const Free atThreadEnd;
}

}  // namespace

core::Result<std::shared_ptr<Texture>> ImageCodec::Decode(core::ByteView bytes, int vectorSize) {
  FreeSdlThreadStateAtThreadEnd();
  if (bytes.empty()) return core::Fail("no image data");
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return core::Fail("image data too large");
  const Format format = Sniff(bytes);
  if (format == Format::Gif) return DecodeGifFirstFrame(bytes);
  if (format == Format::Unknown) return core::Fail("not an image in a known format");

  const int formats = SdlImageFormats();
  ReadStream rw = Open(bytes);
  if (!rw) return core::Fail(std::string("image could not be read: ") + SDL_GetError());
  if (format == Format::Svg) {
    // Rasterised straight at the size it is shown at; the document's own size plays no part.
    const int box = std::clamp(vectorSize, 1, MaxSide);
    return FromSurface(LoadSvg(rw.get(), box), "SVG");
  }
  if (format == Format::Avif) {
    // libavif keeps its own limit on the size it decodes; the result is checked like any other.
    if (!(formats & IMG_INIT_AVIF)) return core::Fail("AVIF images are not supported by this build");
    return FromSurface(IMG_LoadAVIF_RW(rw.get()), "AVIF");
  }
  // The raster formats: their size from the header first, and only then the decoder.
  struct Raster {
    Format format;
    const char* name;
    core::Result<Size> (*size)(core::ByteView);
    int initFlag;  // 0: built into SDL itself
    SDL_Surface* (*load)(SDL_RWops*);
  };
  static const Raster rasters[] = {
      {Format::Png, "PNG", PngSize, IMG_INIT_PNG, IMG_LoadPNG_RW},
      {Format::Jpeg, "JPEG", JpegSize, IMG_INIT_JPG, IMG_LoadJPG_RW},
      {Format::Webp, "WebP", WebpSize, IMG_INIT_WEBP, IMG_LoadWEBP_RW},
      {Format::Bmp, "BMP", BmpSize, 0, IMG_LoadBMP_RW},
  };
  for (const Raster& r : rasters) {
    if (r.format != format) continue;
    auto size = r.size(bytes);
    if (!size) return core::Fail(size.Error());
    if (auto ok = CheckSize(r.name, *size); !ok) return core::Fail(ok.Error());
    if ((formats & r.initFlag) != r.initFlag)
      return core::Fail(std::string(r.name) + " images are not supported by this build");
    return FromSurface(r.load(rw.get()), r.name);
  }
  return core::Fail("not an image in a known format");
}

core::Result<std::shared_ptr<Texture>> ImageCodec::DecodeGifFirstFrame(
    core::ByteView bytes, const std::function<void(const std::string&)>& onComment) {
  GifSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGif, &error));
  if (!gif) return core::Fail(std::string("not a GIF: ") + GifErrorString(error));
  const int screenW = gif->SWidth, screenH = gif->SHeight;
  if (screenW <= 0 || screenH <= 0) return core::Fail("GIF screen has no size");
  if (auto ok = CheckSize("GIF", Size{screenW, screenH}); !ok) return core::Fail(ok.Error());
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return core::Fail("GIF stream is damaged");
    if (record == TERMINATE_RECORD_TYPE) return core::Fail("GIF holds no image");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return core::Fail("GIF extension is damaged");
      std::string comment;
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
        if (code == COMMENT_EXT_FUNC_CODE) comment.append(reinterpret_cast<const char*>(block + 1), block[0]);
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return core::Fail("GIF extension is damaged");
      }
      if (code == COMMENT_EXT_FUNC_CODE && onComment) onComment(comment);
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return core::Fail("GIF image descriptor is damaged");
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map || d.Width <= 0 || d.Height <= 0 || static_cast<std::int64_t>(d.Width) * d.Height > MaxDecodePixels)
      return core::Fail("GIF frame has no colours or no size");
    std::vector<GifPixelType> indices(static_cast<std::size_t>(d.Width) * static_cast<std::size_t>(d.Height));
    if (d.Interlace) {
      static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < d.Height; y += step[pass])
          if (DGifGetLine(gif.get(), &indices[static_cast<std::size_t>(y) * d.Width], d.Width) == GIF_ERROR)
            return core::Fail("GIF image data is damaged");
    } else if (DGifGetLine(gif.get(), indices.data(), static_cast<int>(indices.size())) == GIF_ERROR) {
      return core::Fail("GIF image data is damaged");
    }
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(screenW) * static_cast<std::size_t>(screenH) * 4, 0);
    for (int y = 0; y < d.Height; ++y) {
      int sy = d.Top + y;
      if (sy < 0 || sy >= screenH) continue;
      for (int x = 0; x < d.Width; ++x) {
        int sx = d.Left + x;
        if (sx < 0 || sx >= screenW) continue;
        int index = indices[static_cast<std::size_t>(y) * d.Width + x];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        std::uint8_t* px = &rgba[(static_cast<std::size_t>(sy) * screenW + sx) * 4];
        px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue, px[3] = 255;
      }
    }
    return FitWithin(Texture::Create(screenW, screenH, std::move(rgba)));
  }
}

core::Result<core::Bytes> ImageCodec::EncodePng(const Texture& texture) {
  core::Bytes out;
  auto sink = [](void* context, void* data, int size) {
    auto* o = static_cast<core::Bytes*>(context);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  if (!stbi_write_png_to_func(sink, &out, texture.Width(), texture.Height(), 4, texture.Pixels().data(),
                              texture.Width() * 4))
    return core::Fail("PNG encoding failed");
  return out;
}

std::shared_ptr<Texture> ImageCodec::Resize(const Texture& source, int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const int sw = source.Width(), sh = source.Height();
  if (sw <= 0 || sh <= 0) return Texture::Create(width, height, std::move(out));
  const auto columns = Spans(sw, width), rows = Spans(sh, height);
  // Every target pixel's weights add up to the area it covers, in source pixels.
  const double area = (static_cast<double>(sw) / width) * (static_cast<double>(sh) / height);
  const std::uint8_t* in = source.Pixels().data();
  const std::size_t stride = static_cast<std::size_t>(sw) * 4;
  std::vector<float> sums(static_cast<std::size_t>(width) * 4);
  for (int y = 0; y < height; ++y) {
    const Span& s = rows[static_cast<std::size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0.0f);
    for (int r = s.first; r <= s.last; ++r) {
      const float weight = r == s.first ? s.firstWeight : (r == s.last ? s.lastWeight : 1.0f);
      AddRow(in + static_cast<std::size_t>(r) * stride, columns, weight, sums.data());
    }
    std::uint8_t* dst = &out[static_cast<std::size_t>(y) * width * 4];
    for (std::size_t i = 0; i < sums.size(); ++i)
      dst[i] = static_cast<std::uint8_t>(std::clamp(sums[i] / area + 0.5, 0.0, 255.0));
  }
  return Texture::Create(width, height, std::move(out));
}

}  // namespace vantry::engine
