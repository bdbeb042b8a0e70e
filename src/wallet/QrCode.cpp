/*
 * Encodes a text with libqrencode and paints its dark modules into a white RGBA buffer that
 * becomes the texture.
 */
#include "wallet/QrCode.h"

#include <qrencode.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Texture.h"

namespace vantry {

namespace {

constexpr int QuietZone = 4;  // modules of white around the code

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

core::Result<std::shared_ptr<engine::Texture>> QrCode::Generate(const std::string& text, int width, int height) {
  std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_M));
  if (!code) return core::Fail("the text does not fit a QR code");
  const int modules = code->width;
  // Whole pixels per module: 256 pixels and 33 modules give 256 / 41 = 6; the code then covers 198
  // pixels and the other 58 become margins of 29.
  const int scale = std::min(width, height) / (modules + 2 * QuietZone);
  // A zero or negative size ends here too, before the buffer is sized from it.
  if (scale < 1) return core::Fail("a QR code of " + std::to_string(modules) + " modules needs a larger picture");
  // 255 in each byte is opaque white, so only dark modules need painting and their alpha stays
  // full.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, 255);
  const int left = (width - modules * scale) / 2, top = (height - modules * scale) / 2;
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x) {
      if (!(code->data[y * modules + x] & 1)) continue;  // bit 0: a dark module
      for (int py = 0; py < scale; ++py)
        for (int px = 0; px < scale; ++px) {
          std::size_t at = (static_cast<std::size_t>(top + y * scale + py) * width + left + x * scale + px) * 4;
          rgba[at] = rgba[at + 1] = rgba[at + 2] = 0;
        }
    }
  return engine::Texture::Create(width, height, std::move(rgba));
}

}  // namespace vantry
