// The renderer's work-saving paths against SDL's own drawing: a stretched picture kept scaled, a clear left
// out under a picture that covers it, and a recorded frame replayed through SDL alone. Each must give the
// very pixels that drawing straight through SDL gives.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/DrawList.h"
#include "engine/DrawListReplay.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Widgets.h"

namespace vantry::engine {
namespace {

constexpr int W = 72, H = 128;
constexpr const char* FontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A software renderer over its own offscreen surface, as the desktop back end and the headless one draw.
struct Target {
  Target()
      : surface(SDL_CreateRGBSurfaceWithFormat(0, W, H, 32, SDL_PIXELFORMAT_ABGR8888)),
        sdl(SDL_CreateSoftwareRenderer(surface)) {}
  ~Target() {
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(W) * H * 4);
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_ABGR8888, px.data(), W * 4);
    return px;
  }
  SDL_Surface* surface;
  SDL_Renderer* sdl;
};

// Texels that differ from their neighbours, so that a texel off by one shows.
std::shared_ptr<Texture> Noise(int w, int h, std::uint8_t alpha = 255) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < px.size(); ++i) {
    x = x * 1103515245u + 12345u;
    px[i] = (i % 4 == 3) ? alpha : static_cast<std::uint8_t>(x >> 16);
  }
  return Texture::Create(w, h, std::move(px));
}

// What SDL draws for a clear and then `texture` copied to `rect` unblended (blended when not opaque).
std::vector<std::uint8_t> Straight(const Texture& texture, SDL_FRect rect, std::uint8_t tint = 255) {
  Target t;
  SDL_SetRenderDrawColor(t.sdl, 10, 20, 30, 255);
  SDL_RenderClear(t.sdl);
  SDL_Texture* tex =
      SDL_CreateTexture(t.sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, texture.Width(), texture.Height());
  SDL_UpdateTexture(tex, nullptr, texture.Pixels().data(), texture.Width() * 4);
  SDL_SetTextureColorMod(tex, tint, tint, tint);
  SDL_SetTextureBlendMode(tex, texture.Pixels()[3] == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderCopyF(t.sdl, tex, nullptr, &rect);
  auto px = t.Pixels();
  SDL_DestroyTexture(tex);
  return px;
}

Box BoxOf(SDL_FRect r) { return Box{{r.x + r.w / 2, r.y + r.h / 2}, {r.w, r.h}}; }

TEST(RendererTest, APictureStretchedToTheSameSizeFrameAfterFrameIsScaledOnceWithTheSamePixels) {
  auto picture = Noise(36, 64);
  struct Case {
    const char* name;
    SDL_FRect rect;
    std::uint8_t tint;
    bool kept;  // scaled once and kept
  };
  const Case cases[] = {
      {"the whole output", {0, 0, 72, 128}, 255, true},
      {"partly off the output", {-5, 7, 72, 128}, 255, true},
      {"fractional edges", {1.5f, -0.5f, 60.7f, 100.4f}, 255, true},
      {"shrunk", {3, 3, 20, 30}, 255, true},
      {"tinted: the copy modulates as it scales", {0, 0, 72, 128}, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto expected = Straight(*picture, c.rect, c.tint);
    Target t;
    Renderer renderer(t.sdl, FontPath);
    const float tint = static_cast<float>(c.tint) / 255.0f;
    for (int frame = 0; frame < 3; ++frame) {
      renderer.Clear({10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1});
      renderer.DrawTexture(picture, BoxOf(c.rect), 0, {tint, tint, tint, 1});
      EXPECT_EQ(renderer.ReadPixels(), expected) << "frame " << frame;
      renderer.EndFrame();
      // The first frame at a size only notes it (a tween passing through); the second scales.
      EXPECT_EQ(renderer.ScaledCount(), c.kept && frame > 0 ? 1u : 0u) << "frame " << frame;
    }
    renderer.EndFrame();
    EXPECT_EQ(renderer.ScaledCount(), 0u) << "a frame that does not draw it frees the scaled picture";
  }
}

TEST(RendererTest, APictureThatChangesSizeEveryFrameOrIsClippedOrSeeThroughIsNeverKeptScaled) {
  Target t;
  Renderer renderer(t.sdl, FontPath);
  auto picture = Noise(36, 64);
  for (int frame = 0; frame < 4; ++frame) {
    renderer.DrawTexture(picture, Box{{36, 64}, {40.0f + static_cast<float>(frame), 80}}, 0, {1, 1, 1, 1});
    renderer.EndFrame();
    EXPECT_EQ(renderer.ScaledCount(), 0u) << "growing, frame " << frame;
  }
  const Box clip{{36, 64}, {30, 30}};
  for (int frame = 0; frame < 3; ++frame) {
    renderer.SetClip(&clip);
    renderer.DrawTexture(picture, Box{{36, 64}, {72, 128}}, 0, {1, 1, 1, 1});
    renderer.SetClip(nullptr);
    renderer.DrawTexture(Noise(36, 64, 128), Box{{36, 64}, {72, 128}}, 0, {1, 1, 1, 1});
    renderer.EndFrame();
    EXPECT_EQ(renderer.ScaledCount(), 0u) << "clipped or see-through, frame " << frame;
  }
}

// Kinds of call in a recorded frame.
std::vector<DrawList::Kind> Kinds(const DrawList& list) {
  std::vector<DrawList::Kind> kinds;
  for (const auto& c : list.frames.front()) kinds.push_back(c.kind);
  return kinds;
}

TEST(RendererTest, AClearIsLeftOutOnlyUnderAnOpaquePictureOverTheWholeOutput) {
  using K = DrawList::Kind;
  struct Case {
    const char* name;
    SDL_FRect rect;
    std::uint8_t alpha;
    std::vector<K> calls;
  };
  const Case cases[] = {
      {"covers it", {0, 0, 72, 128}, 255, {K::Copy, K::Present}},
      {"covers it, reaching past it", {-3.5f, -2, 80, 140}, 255, {K::Copy, K::Present}},
      {"a pixel short", {1, 0, 72, 128}, 255, {K::Clear, K::Copy, K::Present}},
      {"see-through", {0, 0, 72, 128}, 128, {K::Clear, K::Copy, K::Present}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = Noise(36, 64, c.alpha);
    Target t;
    DrawList list;
    {
      Renderer renderer(t.sdl, FontPath);
      renderer.Record(&list);
      renderer.Clear({10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1});
      renderer.DrawTexture(picture, BoxOf(c.rect), 0, {1, 1, 1, 1});
      renderer.Present();
      EXPECT_EQ(renderer.ReadPixels(), Straight(*picture, c.rect));
    }
    EXPECT_EQ(Kinds(list), c.calls);
  }
  // Nothing drawn after it: the clear is made when the frame is shown.
  Target t;
  Renderer renderer(t.sdl, FontPath);
  renderer.Clear({1, 0, 0, 1});
  renderer.Present();
  EXPECT_EQ(renderer.ReadPixels()[0], 255);
}

TEST(RendererTest, ARecordedFrameReplayedThroughSdlAloneGivesTheSamePixels) {
  Target game, bare;
  DrawList list;
  std::vector<std::vector<std::uint8_t>> drawn;
  {
    Renderer renderer(game.sdl, FontPath);
    auto opaque = Noise(36, 64), seeThrough = Noise(16, 16, 140);
    // A picture drawn before recording is uploaded again under it.
    renderer.DrawTexture(seeThrough, Box{{10, 10}, {16, 16}}, 0, {1, 1, 1, 1});
    renderer.Record(&list);
    for (int frame = 0; frame < 3; ++frame) {
      renderer.Clear({0.2f, 0.3f, 0.4f, 1});
      renderer.DrawTexture(opaque, Box{{36, 64}, {72, 128}}, 0, {1, 1, 1, 1});  // kept scaled from frame 2
      renderer.FillRect(Box{{20, 20}, {30, 10}}, {0.9f, 0.1f, 0.1f, 0.5f});
      renderer.FillRect(Box{{50, 100}, {10, 10}}, {0.1f, 0.9f, 0.1f, 1});
      renderer.DrawTexture(seeThrough, Box{{40, 40}, {24, 24}}, 30.0f + static_cast<float>(frame), {1, 0.5f, 1, 0.8f});
      renderer.DrawTexture(seeThrough, Box{{30, 90}, {16, 16}}, 0, {1, 1, 1, 1}, true);
      const Box clip{{36, 70}, {40, 20}};
      renderer.SetClip(&clip);
      renderer.DrawText("Score " + std::to_string(frame), 14, true, {1, 1, 1, 0.9f}, Box{{36, 70}, {72, 20}},
                        TextAlign::Center);
      renderer.SetClip(nullptr);
      renderer.Present();
      drawn.push_back(renderer.ReadPixels());
      renderer.EndFrame();
    }
    renderer.Record(nullptr);
  }
  list.frames.pop_back();
  ASSERT_EQ(list.frames.size(), 3u);
  DrawListReplay replay(bare.sdl, list);
  for (std::size_t frame = 0; frame < 3; ++frame) {
    replay.Frame();
    EXPECT_EQ(bare.Pixels(), drawn[frame]) << "frame " << frame;
  }
}

}  // namespace
}  // namespace vantry::engine
