#include "engine/ImageCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Texture.h"

// One translation unit holds the stb implementations.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace vantry::engine {

namespace {

bool LooksLikeGif(core::ByteView b) { return b.size() >= 6 && std::memcmp(b.data(), "GIF8", 4) == 0; }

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

}  // namespace

core::Result<std::shared_ptr<Texture>> ImageCodec::Decode(core::ByteView bytes) {
  if (LooksLikeGif(bytes)) return DecodeGifFirstFrame(bytes);
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) return core::Fail("no image data");
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels))
    return core::Fail(std::string("not an image: ") + stbi_failure_reason());
  if (w <= 0 || h <= 0 || static_cast<long>(w) * h > MaxPixels)
    return core::Fail("image too large: " + std::to_string(w) + "x" + std::to_string(h));
  stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) return core::Fail(std::string("image could not be decoded: ") + stbi_failure_reason());
  std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  stbi_image_free(pixels);
  return Texture::Create(w, h, std::move(rgba));
}

core::Result<std::shared_ptr<Texture>> ImageCodec::DecodeGifFirstFrame(
    core::ByteView bytes, const std::function<void(const std::string&)>& onComment) {
  GifSource source{bytes};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, ReadGif, &error));
  if (!gif) return core::Fail(std::string("not a GIF: ") + GifErrorString(error));
  const int screenW = gif->SWidth, screenH = gif->SHeight;
  if (screenW <= 0 || screenH <= 0 || static_cast<long>(screenW) * screenH > MaxPixels)
    return core::Fail("GIF screen size out of range");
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
    if (!map || d.Width <= 0 || d.Height <= 0 || static_cast<long>(d.Width) * d.Height > MaxPixels)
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
    return Texture::Create(screenW, screenH, std::move(rgba));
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
  const auto& in = source.Pixels();
  if (sw <= 0 || sh <= 0) return Texture::Create(width, height, std::move(out));
  // Each target pixel averages the source area it covers, sampled on a grid with bilinear taps.
  const float fx = static_cast<float>(sw) / width, fy = static_cast<float>(sh) / height;
  const int taps = std::clamp(static_cast<int>(std::ceil(std::max(fx, fy))), 1, 8);
  auto sample = [&](float x, float y, int ch) {
    x = std::clamp(x, 0.0f, static_cast<float>(sw - 1));
    y = std::clamp(y, 0.0f, static_cast<float>(sh - 1));
    int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
    int x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
    float ax = x - x0, ay = y - y0;
    auto at = [&](int px, int py) { return static_cast<float>(in[(static_cast<std::size_t>(py) * sw + px) * 4 + ch]); };
    return (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int ch = 0; ch < 4; ++ch) {
        float sum = 0;
        for (int ty = 0; ty < taps; ++ty)
          for (int tx = 0; tx < taps; ++tx)
            sum += sample((x + (tx + 0.5f) / taps) * fx - 0.5f, (y + (ty + 0.5f) / taps) * fy - 0.5f, ch);
        out[(static_cast<std::size_t>(y) * width + x) * 4 + ch] =
            static_cast<std::uint8_t>(std::clamp(sum / (taps * taps) + 0.5f, 0.0f, 255.0f));
      }
  return Texture::Create(width, height, std::move(out));
}

}  // namespace vantry::engine
