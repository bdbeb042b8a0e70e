#pragma once
// FontFile: fonts of any size over one copy of the font file's bytes. The file is read once per path and
// kept for the life of the process; each size then opens over those bytes in memory, so a new size (and
// each glyph it loads) costs no file reads, which in the page are calls out of the module. The renderer
// and the text measurer open their fonts here. Main thread.

#include <string>

typedef struct _TTF_Font TTF_Font;

namespace vantry::engine {

class FontFile {
 public:
  // The font at `path` in `pixelSize`, bold or not; null (TTF_GetError says why) when the file cannot be
  // read or is not a font. The caller closes it with TTF_CloseFont. SDL_ttf must be initialised.
  static TTF_Font* Open(const std::string& path, int pixelSize, bool bold);
};

}  // namespace vantry::engine
