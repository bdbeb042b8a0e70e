/*
 * Checks textures whose texels are produced late, by a function run on first use or ahead of time
 * through DrawNextDeferred. Each test texture carries a counter, which shows whether its function
 * ran not at all, once or too often. The pending textures form one queue for the whole process, so
 * the test of its order empties it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/Texture.h"

namespace vantry::engine {
namespace {

// A deferred texture of `w` × `h` whose drawing counts its runs and fills every byte with `value`.
std::shared_ptr<Texture> Counted(int w, int h, std::uint8_t value, std::atomic<int>& runs, std::size_t bytes = 0) {
  // The counter is captured by reference and must outlive any drawing of the texture. A bytes
  // value of 0 means the right size, w * h * 4.
  return Texture::Deferred(w, h, [&runs, value, bytes, w, h] {
    ++runs;
    return std::vector<std::uint8_t>(bytes ? bytes : static_cast<std::size_t>(w * h * 4), value);
  });
}

void DrawEverythingPending() {
  while (Texture::DrawNextDeferred()) {
  }
}

TEST(TextureTest, ADeferredTextureIsDrawnOnFirstUseOnceWhateverTheThreadsAndCutToItsSize) {
  std::atomic<int> runs = 0;
  auto texture = Counted(3, 2, 7, runs);
  EXPECT_EQ(texture->Width(), 3);
  EXPECT_EQ(texture->Height(), 2);
  EXPECT_FALSE(texture->Drawn());
  EXPECT_EQ(runs, 0) << "knowing the size draws nothing";

  std::vector<std::thread> askers;
  // Eight threads may ask at once; whichever draws, the others must get the full 3 * 2 * 4 = 24
  // bytes.
  for (int i = 0; i < 8; ++i) askers.emplace_back([&] { EXPECT_EQ(texture->Pixels().size(), 24u); });
  for (auto& t : askers) t.join();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(texture->Drawn());
  EXPECT_EQ(texture->Pixels(), std::vector<std::uint8_t>(24, 7));

  // A drawing that answers the wrong number of bytes still gives width × height × 4.
  auto shortOne = Counted(2, 2, 9, runs, 5);
  auto longOne = Counted(1, 1, 9, runs, 40);
  // The five bytes given are padded with zeros to 16; the 40 given for the other are cut to 4.
  EXPECT_EQ(shortOne->Pixels(), (std::vector<std::uint8_t>{9, 9, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(longOne->Pixels(), std::vector<std::uint8_t>(4, 9));
  EXPECT_TRUE(Texture::Solid(1, 1, 1, 2, 3)->Drawn()) << "texels given up front";
}

TEST(TextureTest, DrawingAheadTakesTheOldestTextureInUseAndSkipsFreedAndDrawnOnes) {
  // Textures left pending by other tests would otherwise be taken before these.
  DrawEverythingPending();
  std::atomic<int> freedRuns = 0, firstRuns = 0, secondRuns = 0, thirdRuns = 0;
  // The returned pointer is dropped at once, so this texture is gone before its turn.
  Counted(4, 4, 1, freedRuns);  // nobody holds it
  auto first = Counted(4, 4, 1, firstRuns);
  auto second = Counted(4, 4, 2, secondRuns);
  auto third = Counted(4, 4, 3, thirdRuns);
  second->Draw();  // shown before its turn came

  ASSERT_TRUE(Texture::DrawNextDeferred());
  EXPECT_TRUE(first->Drawn());
  EXPECT_FALSE(third->Drawn()) << "one picture a call";
  ASSERT_TRUE(Texture::DrawNextDeferred());
  EXPECT_TRUE(third->Drawn());
  EXPECT_FALSE(Texture::DrawNextDeferred()) << "nothing left to draw";
  EXPECT_EQ(freedRuns, 0);
  EXPECT_EQ(firstRuns + secondRuns + thirdRuns, 3) << "none drawn twice";
}

}  // namespace
}  // namespace vantry::engine
