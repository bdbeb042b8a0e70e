/*
 * Opens a font through FontFile, deletes the file, then opens another size from the same path,
 * which can succeed only from bytes kept in memory. The result is compared with a font SDL_ttf
 * opened straight from disk, by the pixels Rendered returns for each. A missing file and a file
 * with no font in it must both give null.
 */
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/TestFolder.h"
#include "engine/FontFile.h"

namespace vantry::engine {
namespace {

namespace fs = std::filesystem;

const char* const Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<std::uint8_t> Rendered(TTF_Font* font, const char* text) {
  SDL_Surface* s = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
  EXPECT_NE(s, nullptr);
  if (!s) return {};
  // Takes whole rows, pitch times height, so padding at the end of a row is compared too.
  std::vector<std::uint8_t> out(static_cast<const std::uint8_t*>(s->pixels),
                                static_cast<const std::uint8_t*>(s->pixels) + s->pitch * s->h);
  // Only the low eight bits are kept: a width of 300 is stored as 44.
  out.push_back(static_cast<std::uint8_t>(s->w)), out.push_back(static_cast<std::uint8_t>(s->h));
  SDL_FreeSurface(s);
  return out;
}

TEST(FontFileTest, EverySizeOpensFromOneReadOfTheFileAndDrawsAsTheFileDoes) {
  if (!TTF_WasInit()) {
    ASSERT_EQ(TTF_Init(), 0);
  }
  const fs::path folder = testing::FreshTestFolder("vantry-font");
  fs::create_directories(folder);
  const fs::path copy = folder / "font.ttf";
  fs::copy_file(Font, copy);

  TTF_Font* small = FontFile::Open(copy.string(), 14, false);
  ASSERT_NE(small, nullptr) << TTF_GetError();
  fs::remove(copy);  // from here on, only the bytes read at first
  TTF_Font* large = FontFile::Open(copy.string(), 61, true);
  ASSERT_NE(large, nullptr) << "a new size needs no new read";

  // The same glyphs as the font opened from its file, in the same style.
  TTF_Font* fromFile = TTF_OpenFont(Font, 61);
  ASSERT_NE(fromFile, nullptr);
  // Matches the `true` passed for the large font; otherwise the pixels would differ.
  TTF_SetFontStyle(fromFile, TTF_STYLE_BOLD);
  EXPECT_EQ(Rendered(large, "Connect a wallet"), Rendered(fromFile, "Connect a wallet"));
  EXPECT_EQ(TTF_GetFontStyle(small), TTF_STYLE_NORMAL);

  EXPECT_EQ(FontFile::Open((folder / "none.ttf").string(), 14, false), nullptr);
  const fs::path notAFont = folder / "text.ttf";
  std::FILE* f = std::fopen(notAFont.c_str(), "wb");
  std::fputs("not a font", f);
  std::fclose(f);
  EXPECT_EQ(FontFile::Open(notAFont.string(), 14, false), nullptr);

  TTF_CloseFont(small), TTF_CloseFont(large), TTF_CloseFont(fromFile);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vantry::engine
