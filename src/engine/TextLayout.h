#pragma once
// TextLayout: how much room a wrapped text takes, in canvas units, measured with the interface font at
// the text's canvas size (what the renderer draws at a scale of one). Lets notices and labels grow to
// fit their text before anything is drawn, headless too. Main thread only.

#include <string>

namespace vantry::engine {

class TextLayout {
 public:
  // The font every platform draws with; set by the back ends.
  static void SetFontPath(std::string path);
  // Height of `text` wrapped to `width` at `fontSize` (canvas units). Without a usable font, an estimate.
  static float WrappedHeight(const std::string& text, int fontSize, bool bold, float width);
  // Width of `text` on one line.
  static float LineWidth(const std::string& text, int fontSize, bool bold);
  // `text` cut at a character boundary and ended with "…" so that it fits `width` on one line; unchanged
  // when it fits.
  static std::string Elide(const std::string& text, int fontSize, bool bold, float width);
};

}  // namespace vantry::engine
