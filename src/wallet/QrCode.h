#pragma once
// QrCode: a QR code of a text as a picture, black modules on white with the standard four-module quiet
// zone, byte mode, error correction level M.

#include <memory>
#include <string>

#include "core/Result.h"

namespace vantry {

namespace engine {
class Texture;
}

struct QrCode {
  // A `width` × `height` picture of the code, each module a whole number of pixels, centred. Fails when
  // the text does not fit a QR code or the picture is too small for one pixel per module.
  static core::Result<std::shared_ptr<engine::Texture>> Generate(const std::string& text, int width, int height);
};

}  // namespace vantry
