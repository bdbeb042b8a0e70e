/*
 * Measures text with SDL_ttf fonts, each opened once per size and weight and then kept. When Font
 * has none to give, LineWidth and WrappedHeight fall back to estimates from the byte count and
 * font size. Elide finds its cut by measuring ever longer prefixes with LineWidth.
 */
#include "engine/TextLayout.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/FontFile.h"

namespace vantry::engine {

namespace {

struct Fonts {
  std::string path;
  std::map<std::pair<int, bool>, TTF_Font*> open;
  ~Fonts() {
    // Fonts are left to the process end when the library is already shut down.
    if (TTF_WasInit())
      for (auto& [k, f] : open)
        if (f) TTF_CloseFont(f);
  }
};

Fonts& State() {
  static Fonts fonts;
  return fonts;
}

TTF_Font* Font(int size, bool bold) {
  Fonts& fonts = State();
  if (fonts.path.empty() || size <= 0) return nullptr;
  auto key = std::make_pair(size, bold);
  if (auto it = fonts.open.find(key); it != fonts.open.end()) return it->second;
  if (!TTF_WasInit() && TTF_Init() != 0) return nullptr;
  TTF_Font* f = FontFile::Open(fonts.path, size, bold);
  // A failed open is stored as null too, so it is not tried again at each measurement.
  fonts.open[key] = f;
  return f;
}

// Length of the UTF-8 sequence that starts with `lead`.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  // A byte that starts no sequence counts as one, so Elide still moves forward on malformed text.
  return 1;
}

}  // namespace

void TextLayout::SetFontPath(std::string path) { State().path = std::move(path); }

float TextLayout::LineWidth(const std::string& text, int fontSize, bool bold) {
  if (text.empty()) return 0;
  if (TTF_Font* font = Font(fontSize, bold)) {
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) == 0) return static_cast<float>(w);
  }
  // Counts bytes, not characters: 10 bytes at size 20 are taken as 110 wide.
  return static_cast<float>(text.size()) * static_cast<float>(fontSize) * 0.55f;
}

float TextLayout::WrappedHeight(const std::string& text, int fontSize, bool bold, float width) {
  float lineHeight = static_cast<float>(fontSize) * 1.2f;
  if (text.empty()) return lineHeight;
  if (TTF_Font* font = Font(fontSize, bold)) {
    // SDL_ttf does the line breaking, so the text is rendered just to read the surface's height.
    // The width is kept at 1 or more because SDL_ttf takes 0 as no wrapping, and a negative value
    // would turn into a huge unsigned one.
    SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                    static_cast<Uint32>(std::max(1.0f, width)));
    if (s) {
      float h = static_cast<float>(s->h);
      SDL_FreeSurface(s);
      return h;
    }
  }
  // An estimated 110 wide text in a width of 50 needs ceil(2.2) = 3 lines, so at size 20 it is 3 ×
  // 24 = 72 high.
  float lines = std::ceil(LineWidth(text, fontSize, bold) / std::max(1.0f, width));
  return std::max(1.0f, lines) * lineHeight;
}

std::string TextLayout::Elide(const std::string& text, int fontSize, bool bold, float width) {
  if (LineWidth(text, fontSize, bold) <= width) return text;
  static const std::string ellipsis = "\xE2\x80\xA6";
  // Whole characters only: the longest prefix that fits with the ellipsis.
  std::string best;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t next = std::min(text.size(), at + SequenceLength(static_cast<unsigned char>(text[at])));
    std::string candidate = text.substr(0, next);
    // If not even the first character fits, `best` stays empty and the result is the ellipsis
    // alone.
    if (LineWidth(candidate + ellipsis, fontSize, bold) > width) break;
    best = std::move(candidate);
    at = next;
  }
  while (!best.empty() && best.back() == ' ') best.pop_back();
  return best + ellipsis;
}

}  // namespace vantry::engine
