/*
 * Checks how pictures are shared and when they are drawn. Equal arguments return the same texture
 * while somebody holds it, different arguments return another, and a texture is freed with its
 * last holder. Drawing waits until Pixels() is called, so size and identity can be checked without
 * it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Texture.h"
#include "game/Artwork.h"

namespace vantry {
namespace {

using engine::Color;

TEST(ArtworkTest, APictureInUseIsSharedAndOneAskedForDifferentlyIsDrawnApart) {
  const Color fill{0.9f, 0.8f, 0.6f, 1}, edge{0.1f, 0.1f, 0.2f, 1};
  auto card = Artwork::Panel(600, 96, 22, fill, edge);
  EXPECT_EQ(Artwork::Panel(600, 96, 22, fill, edge), card);
  // Every argument tells pictures apart, colours down to one channel.
  for (const auto& other :
       {Artwork::Panel(601, 96, 22, fill, edge), Artwork::Panel(600, 97, 22, fill, edge),
        Artwork::Panel(600, 96, 21, fill, edge), Artwork::Panel(600, 96, 22, Color{0.9f, 0.8f, 0.6f, 0.5f}, edge),
        Artwork::Panel(600, 96, 22, fill, Color{0.1f, 0.1f, 0.3f, 1}), Artwork::ButtonFace(600, 96, fill)})
    EXPECT_NE(other, card);
  EXPECT_NE(Artwork::Pipe(130, 200, true, fill), Artwork::Pipe(130, 200, false, fill));
  // Compares the pixels, not the pointers: the two medals must also look different.
  EXPECT_NE(Artwork::Medal(1, 64)->Pixels(), Artwork::Medal(2, 64)->Pixels());
}

TEST(ArtworkTest, APictureNobodyHoldsIsFreedAndDrawnAgainTheSame) {
  std::weak_ptr<engine::Texture> first = Artwork::Background(3, 90, 160);
  EXPECT_TRUE(first.expired()) << "the artwork keeps no picture alive by itself";
  auto again = Artwork::Background(3, 90, 160);
  auto kept = Artwork::Background(3, 90, 160);
  EXPECT_EQ(again, kept);
  // Taken before both holders let go, so the last request has to draw anew and is compared with
  // the first drawing.
  const auto pixels = again->Pixels();
  again.reset(), kept.reset();
  EXPECT_EQ(Artwork::Background(3, 90, 160)->Pixels(), pixels);
}

TEST(ArtworkTest, APictureIsDrawnWhenFirstUsedNotWhenAskedFor) {
  // Building a scene asks for every picture of every screen; only those shown get drawn.
  auto pipe = Artwork::Pipe(77, 900, true, Color{0.3f, 0.2f, 0.1f, 1});
  // Shares width and colour with the pipe, to show that drawing one picture leaves the other
  // undrawn.
  auto face = Artwork::ButtonFace(77, 40, Color{0.3f, 0.2f, 0.1f, 1});
  EXPECT_EQ(pipe->Width(), 77);
  EXPECT_EQ(pipe->Height(), 900);
  EXPECT_FALSE(pipe->Drawn());
  EXPECT_FALSE(face->Drawn());
  // Four bytes per pixel; this read is what triggers the drawing.
  EXPECT_EQ(pipe->Pixels().size(), 77u * 900u * 4u);
  EXPECT_TRUE(pipe->Drawn());
  EXPECT_FALSE(face->Drawn());
}

}  // namespace
}  // namespace vantry
