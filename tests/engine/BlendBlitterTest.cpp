// The page's blended copies against SDL's own, here on the desktop's SDL (its one-pixel rows; the page's
// WebAssembly checks run the SIMD rows against the page's SDL).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BlendBlitterCheck.h"
#include "engine/BlendBlitter.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The desktop's SDL blends unmodulated per-pixel alpha with MMX, up to two steps off its plain-C blitter.
constexpr BlendCheckTolerance DesktopSdl{2};

std::string Lines(const std::vector<std::string>& failures) {
  std::string all;
  for (const auto& f : failures) all += f + "\n";
  return all;
}

TEST(BlendBlitterTest, GivesSdlsPixelsOverTablesOfCopiesAndFills) {
  const auto failures = CompareBlendingWithSdl(DesktopSdl);
  EXPECT_TRUE(failures.empty()) << Lines(failures);
}

TEST(BlendBlitterTest, FramesDrawnThroughItAreSdlsFrames) {
  const auto failures = CompareRendererFramesWithSdl(DesktopSdl, FontPath);
  EXPECT_TRUE(failures.empty()) << Lines(failures);
}

TEST(BlendBlitterTest, TheRendererSendsBlendedCopiesTextAndFillsToItAndTheRestToSdl) {
  // Pointed at a surface of its own, the blitter's copies show there and SDL's in its output.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Surface* blits = SDL_CreateRGBSurfaceWithFormat(0, 40, 20, 32, SDL_PIXELFORMAT_ABGR8888);
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(out);
  {
    Renderer renderer(sdl, FontPath);
    renderer.BlitInto(blits);
    const auto seeThrough = Texture::Create(4, 4, std::vector<std::uint8_t>(64, 128));
    const auto opaque = Texture::Create(4, 4, std::vector<std::uint8_t>(64, 255));
    renderer.DrawTexture(seeThrough, Box{{2, 2}, {4, 4}}, 0, {1, 1, 1, 1});
    renderer.DrawTexture(seeThrough, Box{{8, 2}, {4, 4}}, 45, {1, 1, 1, 1});  // turned: SDL's
    renderer.DrawTexture(opaque, Box{{14, 2}, {4, 4}}, 0, {1, 1, 1, 1});      // unblended: SDL's
    renderer.DrawText("I", 14, true, {1, 1, 1, 1}, Box{{30, 10}, {20, 20}}, TextAlign::Center);
    renderer.FillRect(Box{{2, 18}, {4, 4}}, {1, 1, 1, 0.5f});
    renderer.FillRect(Box{{8, 18}, {4, 4}}, {1, 1, 1, 1});  // opaque: SDL's
    auto alpha = [](SDL_Surface* s, int x, int y) {
      return static_cast<const std::uint8_t*>(s->pixels)[y * s->pitch + x * 4 + 3];
    };
    EXPECT_NE(alpha(blits, 2, 2), 0);
    EXPECT_EQ(alpha(out, 2, 2), 0);
    EXPECT_EQ(alpha(blits, 8, 2), 0);
    EXPECT_NE(alpha(out, 8, 2), 0);
    EXPECT_EQ(alpha(blits, 14, 2), 0);
    EXPECT_EQ(alpha(out, 14, 2), 255);
    EXPECT_NE(alpha(blits, 2, 18), 0);
    EXPECT_EQ(alpha(out, 2, 18), 0);
    EXPECT_EQ(alpha(blits, 8, 18), 0);
    EXPECT_EQ(alpha(out, 8, 18), 255);
    int textInBlits = 0, textInOut = 0;
    for (int y = 0; y < 20; ++y)
      for (int x = 20; x < 40; ++x) {
        textInBlits += alpha(blits, x, y) != 0;
        textInOut += alpha(out, x, y) != 0;
      }
    EXPECT_GT(textInBlits, 0);
    EXPECT_EQ(textInOut, 0);
  }
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(blits);
  SDL_FreeSurface(out);
}

}  // namespace
}  // namespace vantry::engine
