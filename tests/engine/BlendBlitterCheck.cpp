/*
 * Draws the same things through SDL's software renderer and through BlendBlitter onto equal
 * surfaces, and describes in text where the pixels differ. CheckCopy and CheckFill take single
 * operations from the tables, while DrawFrame sends whole frames through two Renderers, one of
 * which blits. EachWay repeats the checks for the plain rows and, where they are built in, the
 * SIMD ones. Pictures and backdrops come from fixed seeds, so a failure shows up again on the next
 * run.
 */
#include "BlendBlitterCheck.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/BlendBlitter.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

// An odd width: rows of 61 pixels start off any 16-byte boundary, and leave a tail after fours.
constexpr int W = 61, H = 47;

// A linear congruential step that relies on unsigned wrap-around. The low eight bits of such a
// state repeat within 256 steps, so they are dropped and 24 bits are returned.
std::uint32_t Next(std::uint32_t& state) {
  state = state * 1103515245u + 12345u;
  return state >> 8;
}

// Texels in runs of four of one kind (clear, opaque, or of any alpha) with some lone clear and opaque ones
// among the last, so that the SIMD rows' shortcuts for four alike and their per-lane choices both show.
std::vector<std::uint8_t> Picture(int w, int h, std::uint32_t seed) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size() / 4; ++i) {
    const std::uint32_t r = Next(seed);
    // Texels 0 to 3 are clear, 4 to 7 opaque, 8 to 15 of mixed alpha, and 16 starts over. The
    // index runs on across rows, so unless the width is a multiple of 16 the pattern shifts from
    // row to row.
    const std::size_t run = i / 4 % 4;
    std::uint8_t a = static_cast<std::uint8_t>(r >> 4);
    if (run == 0) a = 0;
    if (run == 1) a = 255;
    // About one in seven of the mixed texels becomes a lone clear or opaque one, by the parity of
    // r.
    if (run >= 2 && r % 7 == 0) a = (r % 2) ? 0 : 255;
    px[i * 4] = static_cast<std::uint8_t>(r);
    px[i * 4 + 1] = static_cast<std::uint8_t>(r >> 12);
    px[i * 4 + 2] = static_cast<std::uint8_t>(r >> 18);
    px[i * 4 + 3] = a;
  }
  return px;
}

// The seed is fixed, so two calls give equal surfaces, which the comparisons depend on. The caller
// frees the result.
SDL_Surface* Backdrop() {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
  std::uint32_t seed = 99;
  for (int y = 0; y < H; ++y) {
    auto* row = static_cast<std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch;
    for (int x = 0; x < W * 4; ++x) {
      const std::uint32_t r = Next(seed);
      // About half the alpha bytes are forced to 255 and the others are arbitrary, so blending
      // meets both opaque and see-through destinations.
      row[x] = static_cast<std::uint8_t>(x % 4 == 3 && r % 2 ? 255 : r);
    }
  }
  return s;
}

// Where the two surfaces differ by more than `tolerance` on a channel, and by how much at most.
std::optional<std::string> Differ(const SDL_Surface* a, const SDL_Surface* b, int tolerance) {
  // Both surfaces must be W by H with four bytes a pixel. The result is empty when they match.
  int worst = 0, count = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < H; ++y) {
    const auto* ra = static_cast<const std::uint8_t*>(a->pixels) + static_cast<std::ptrdiff_t>(y) * a->pitch;
    const auto* rb = static_cast<const std::uint8_t*>(b->pixels) + static_cast<std::ptrdiff_t>(y) * b->pitch;
    for (int x = 0; x < W * 4; ++x) {
      const int diff = std::abs(ra[x] - rb[x]);
      // The tolerance is inclusive: with 2, a difference of 2 passes and one of 3 is counted.
      if (diff <= tolerance) continue;
      // x counts bytes, so dividing by four gives the pixel: byte 10 belongs to pixel 2.
      if (count++ == 0) firstX = x / 4, firstY = y;
      worst = std::max(worst, diff);
    }
  }
  if (count == 0) return std::nullopt;
  return std::to_string(count) + " channels differ (by up to " + std::to_string(worst) + "), first at (" +
         std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

struct CopyCase {
  const char* name;
  int w, h;  // the picture's size
  SDL_FRect dst;
  std::optional<SDL_Rect> clip;
  BlendBlitter::Tint tint;
  bool argb = false;       // SDL gets the picture as ARGB8888, as SDL_ttf makes text
  bool leftToSdl = false;  // BlendBlitter declines and draws nothing
};

// The second row shows the truncation: {-3.7, 10.6, 13.2, 9.9} becomes position (-3, 10) and size
// 13 by 9, the picture's own size, so nothing is stretched. Unless leftToSdl is set, Copy has to
// return true, even where there may be nothing to draw, as with a picture wholly off the surface.
const CopyCase copyCases[] = {
    {"one to one", 24, 16, {5, 6, 24, 16}, {}, {}},
    {"odd width, fractional and negative position (truncated)", 13, 9, {-3.7f, 10.6f, 13.2f, 9.9f}, {}, {}},
    {"one to one past the right and bottom edges", 20, 14, {50, 40, 20, 14}, {}, {}},
    {"one to one under a clip", 30, 30, {3, 3, 30, 30}, SDL_Rect{10, 7, 11, 19}, {}},
    {"a clip reaching off the surface", 30, 30, {-8, 30, 30, 30}, SDL_Rect{-20, 25, 40, 100}, {}},
    {"alpha modulated", 17, 11, {7, 8, 17, 11}, {}, {255, 255, 255, 128}},
    {"alpha fully modulated away", 17, 11, {7, 8, 17, 11}, {}, {255, 255, 255, 0}},
    {"colour modulated", 17, 11, {7, 8, 17, 11}, {}, {200, 100, 50, 255}},
    {"colour and alpha modulated, clipped", 19, 23, {1.5f, 2.5f, 19, 23}, SDL_Rect{4, 0, 9, 17}, {250, 90, 30, 200}},
    {"stretched up on the surface", 13, 9, {4, 5, 41, 31}, {}, {}},
    {"stretched down on the surface, tinted", 33, 21, {20, 20, 10, 7}, {}, {255, 220, 180, 160}},
    {"stretched off the left and top, untinted", 11, 7, {-5.5f, -3.2f, 30, 20}, {}, {}},
    {"stretched off the right, tinted and clipped", 11, 7, {45, 30, 30, 20}, SDL_Rect{50, 0, 8, 40}, {90, 255, 90, 90}},
    {"stretched on the surface past a clip: SDL's", 11, 7, {10, 10, 30, 20}, SDL_Rect{0, 0, 20, 20}, {}, false, true},
    {"wholly off the surface", 10, 10, {70, 10, 10, 10}, {}, {}},
    {"narrower than a pixel", 10, 10, {5, 5, 0.6f, 10}, {}, {}},
    {"an empty clip", 10, 10, {5, 5, 10, 10}, SDL_Rect{5, 5, 0, 10}, {}},
    {"text as SDL_ttf makes it", 29, 13, {2.25f, 30.75f, 29, 13}, {}, {}, true},
    {"text as SDL_ttf makes it, alpha modulated", 29, 13, {2.25f, 30.75f, 29, 13}, {}, {255, 255, 255, 153}, true},
};

struct FillCase {
  const char* name;
  SDL_FRect dst;
  std::optional<SDL_Rect> clip;
  BlendBlitter::Tint color;
};

const FillCase fillCases[] = {
    {"a fill", {3, 4, 40, 30}, {}, {200, 60, 30, 100}},
    {"a clear fill", {3, 4, 40, 30}, {}, {200, 60, 30, 0}},
    {"a fill at fractional edges, past the surface", {-2.5f, 30.7f, 70.2f, 20.9f}, {}, {10, 250, 90, 254}},
    {"a fill under a clip", {0, 0, 61, 47}, SDL_Rect{13, 9, 22, 17}, {255, 255, 255, 77}},
    {"a fill thinner than a pixel (one pixel there)", {20, 10, 0.3f, 0}, {}, {0, 0, 0, 128}},
};

// Fills get no tolerance: Fill must accept each case and match SDL on every channel.
std::optional<std::string> CheckFill(const FillCase& c) {
  SDL_Surface* sdlOut = Backdrop();
  SDL_Surface* ourOut = Backdrop();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(sdlOut);
  SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(sdl, c.color.r, c.color.g, c.color.b, c.color.a);
  if (c.clip) SDL_RenderSetClipRect(sdl, &*c.clip);
  SDL_RenderFillRectF(sdl, &c.dst);
  // SDL queues render commands, so without the flush the surface could still show the bare
  // backdrop when it is compared.
  SDL_RenderFlush(sdl);
  std::optional<std::string> failure;
  if (!BlendBlitter::Fill(ourOut, c.clip ? &*c.clip : nullptr, c.dst, c.color))
    failure = "left it to SDL";
  else
    failure = Differ(sdlOut, ourOut, 0);
  // The renderer goes before the surface it draws into, which it does not own.
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(sdlOut);
  SDL_FreeSurface(ourOut);
  return failure;
}

std::optional<std::string> CheckCopy(const CopyCase& c, int tolerance) {
  // The seed follows from the size, so a case always gets the same picture: 24 by 16 gives 24 *
  // 131 + 16 = 3160.
  const auto pixels = Picture(c.w, c.h, static_cast<std::uint32_t>(c.w * 131 + c.h));
  SDL_Surface* sdlOut = Backdrop();
  SDL_Surface* ourOut = Backdrop();
  SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(sdlOut);
  const Uint32 format = c.argb ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_ABGR8888;
  std::vector<std::uint8_t> handed(pixels.size());
  // Just SDL's copy of the picture changes its byte order; BlendBlitter is handed the original
  // ABGR pixels below, and the colours must still agree.
  SDL_ConvertPixels(c.w, c.h, SDL_PIXELFORMAT_ABGR8888, pixels.data(), c.w * 4, format, handed.data(), c.w * 4);
  SDL_Texture* t = SDL_CreateTexture(sdl, format, SDL_TEXTUREACCESS_STATIC, c.w, c.h);
  SDL_UpdateTexture(t, nullptr, handed.data(), c.w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureColorMod(t, c.tint.r, c.tint.g, c.tint.b);
  SDL_SetTextureAlphaMod(t, c.tint.a);
  if (c.clip) SDL_RenderSetClipRect(sdl, &*c.clip);
  SDL_RenderCopyF(sdl, t, nullptr, &c.dst);
  SDL_RenderFlush(sdl);

  std::optional<std::string> failure;
  const bool drew = BlendBlitter::Copy({pixels.data(), c.w, c.h}, ourOut, c.clip ? &*c.clip : nullptr, c.dst, c.tint);
  // Equality means the wrong outcome both ways: it drew a copy it should decline, or declined one
  // it should draw.
  if (drew == c.leftToSdl) {
    failure = c.leftToSdl ? "drew what it should leave to SDL" : "left it to SDL";
  } else if (c.leftToSdl) {
    // Declining must leave the surface as it was, or SDL's own drawing would then blend over a
    // half-done copy. A fresh backdrop serves as the reference.
    SDL_Surface* untouched = Backdrop();
    if (auto d = Differ(untouched, ourOut, 0)) failure = "drew while declining: " + *d;
    SDL_FreeSurface(untouched);
  } else {
    // Only SDL's blitter for unmodulated per-pixel alpha has another rounding on the desktop.
    const bool modulated = (c.tint.r & c.tint.g & c.tint.b) != 255 || c.tint.a != 255;
    // The three colours AND to 255 just when all are 255; {200, 100, 50} gives 0. So a tinted or
    // faded copy must match exactly, and the tolerance covers the unmodulated ones.
    failure = Differ(sdlOut, ourOut, modulated ? 0 : tolerance);
  }
  SDL_DestroyTexture(t);
  SDL_DestroyRenderer(sdl);
  SDL_FreeSurface(sdlOut);
  SDL_FreeSurface(ourOut);
  return failure;
}

// Both ways of each SIMD-built row: `check` once per way, its failures named by the way.
template <typename Check>
void EachWay(std::vector<std::string>& failures, Check check) {
  std::vector<bool> ways{false};
  if (BlendBlitter::HasSimd()) ways.push_back(true);
  for (bool simd : ways) {
    BlendBlitter::UseSimd(simd);
    for (std::string& f : check()) failures.push_back(std::string(simd ? "simd: " : "one pixel at a time: ") + f);
  }
  // The setting outlives this function, so SIMD is switched back on for whatever draws next.
  BlendBlitter::UseSimd(true);
}

std::shared_ptr<Texture> Sprite(int w, int h, std::uint32_t seed) { return Texture::Create(w, h, Picture(w, h, seed)); }

// Turns a top-left corner into the centre that Box holds: (40, 20) with size 21 by 15 has its
// centre at (50.5, 27.5).
Box BoxOf(float x, float y, float w, float h) { return Box{{x + w / 2, y + h / 2}, {w, h}}; }

// A frame with every kind of call the game makes, in an order where each one's place shows.
void DrawFrame(Renderer& r) {
  // Built on the first call and shared by both renderers and later frames, so the second frame
  // meets the same Texture objects as the first.
  static const auto sprite = Sprite(21, 15, 1), particle = Sprite(9, 9, 2),
                    opaque = Texture::Create(8, 8, [] {
                      std::vector<std::uint8_t> px(8 * 8 * 4, 200);
                      return px;
                    }());
  r.Clear({0.1f, 0.2f, 0.3f, 1});
  r.FillRect(BoxOf(0, 0, 40, 20), {0.9f, 0.5f, 0.1f, 1});
  r.DrawTexture(sprite, BoxOf(3.6f, 2.2f, 21, 15), 0, {1, 1, 1, 1});
  r.DrawTexture(sprite, BoxOf(30, 4, 21, 15), 0, {0.8f, 0.4f, 1, 0.7f});
  r.DrawTexture(particle, BoxOf(14.3f, 20.8f, 6.5f, 6.5f), 0, {1, 0.6f, 0.2f, 0.5f});
  r.DrawTexture(particle, BoxOf(-2.5f, 30, 12, 12), 0, {1, 1, 1, 1});
  // A turned copy is left to SDL while blended ones around it are blitted. SDL's queued commands
  // therefore have to reach the surface before the next blit, or the order of drawing would
  // change.
  r.DrawTexture(sprite, BoxOf(40, 20, 21, 15), 30, {1, 1, 1, 1});
  r.DrawTexture(opaque, BoxOf(50, 2, 8, 8), 0, {1, 1, 1, 0.5f});
  // Overlaps both upright sprites drawn above, so a fill that came too early would show in the
  // pixels.
  r.FillRect(BoxOf(10, 10, 30, 10), {0, 0, 0, 0.4f});
  r.DrawText("Blend 42", 12, false, {1, 1, 1, 1}, BoxOf(2, 30, 57, 14), TextAlign::Left);
  const Box clip = BoxOf(20.5f, 26, 25, 15);
  r.SetClip(&clip);
  r.DrawText("Clipped", 11, true, {0.2f, 1, 0.4f, 0.6f}, BoxOf(15, 28, 40, 14), TextAlign::Center);
  r.DrawTexture(sprite, BoxOf(35, 30, 21, 15), 0, {1, 1, 1, 1});
  // The same kind as the table's declined copy: stretched from 9 to 14 pixels, wholly on the
  // surface (down to y 44 of 47) but cut by the clip at y 41.
  r.DrawTexture(particle, BoxOf(22, 30, 14, 14), 0, {1, 1, 1, 0.8f});
  r.SetClip(nullptr);
  // Stretched past the right and bottom edges: it reaches x 68 and y 53 on a surface of 61 by 47.
  r.DrawTexture(particle, BoxOf(55, 40, 13, 13), 0, {0.5f, 0.5f, 1, 1});
  r.Present();
}

}  // namespace

std::vector<std::string> CompareBlendingWithSdl(BlendCheckTolerance tolerance) {
  std::vector<std::string> failures;
  EachWay(failures, [&] {
    std::vector<std::string> f;
    for (const CopyCase& c : copyCases)
      if (auto failure = CheckCopy(c, tolerance.pixelAlpha)) f.push_back(std::string(c.name) + ": " + *failure);
    for (const FillCase& c : fillCases)
      if (auto failure = CheckFill(c)) f.push_back(std::string(c.name) + ": " + *failure);
    return f;
  });
  return failures;
}

std::vector<std::string> CompareRendererFramesWithSdl(BlendCheckTolerance tolerance, const std::string& fontPath) {
  std::vector<std::string> failures;
  EachWay(failures, [&] {
    std::vector<std::string> f;
    SDL_Surface* sdlOut = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Surface* ourOut = SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(sdlOut);
    SDL_Renderer* our = SDL_CreateSoftwareRenderer(ourOut);
    {
      // The inner scope ends both Renderers before the SDL renderers they were built on are
      // destroyed.
      Renderer plain(sdl, fontPath), blitting(our, fontPath);
      // This is the surface that the SDL renderer draws into as well, so blits and SDL's own
      // drawing land in one picture.
      blitting.BlitInto(ourOut);
      // Twice: the second frame draws from what the first cached.
      for (int frame = 0; frame < 2; ++frame) {
        DrawFrame(plain);
        DrawFrame(blitting);
        // Differing pixels are not yet a failure: Differ then decides by the tolerance, and a
        // frame within it is accepted.
        if (plain.ReadPixels() != blitting.ReadPixels()) {
          if (auto d = Differ(sdlOut, ourOut, tolerance.pixelAlpha))
            f.push_back("frame " + std::to_string(frame) + ": " + *d);
        }
        plain.EndFrame();
        blitting.EndFrame();
      }
    }
    SDL_DestroyRenderer(our);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(ourOut);
    SDL_FreeSurface(sdlOut);
    return f;
  });
  return failures;
}

}  // namespace vantry::engine
