#pragma once
// Artwork: every picture of the game, drawn by code (no image files): the character, pipes, ground, the
// five backgrounds, medals and the interface pieces. Each call gives a texture in RGBA, rows top to
// bottom; sizes are in texels. Deterministic: the same call gives the same picture, and while that
// picture is in use, the same texture. Its texels are drawn on first use (Texture::Deferred), so building
// a scene costs little and only what is shown gets drawn. Any thread.

#include <memory>

#include "engine/Geometry.h"

namespace vantry::engine {
class Texture;
}

namespace vantry {

class Artwork {
 public:
  // The flying character: a round bird with a coin on its belly. `body` and `belly` colour it; the
  // house colours are the dummy NFT's image and the fallback sprite.
  static std::shared_ptr<engine::Texture> Character(int size, engine::Color body, engine::Color belly);
  // A pipe `width` × `height` texels whose cap is at the top (bottom pipes) or the bottom (top pipes).
  static std::shared_ptr<engine::Texture> Pipe(int width, int height, bool capAtTop, engine::Color color);
  // A seamless ground strip: grass on top of striped earth.
  static std::shared_ptr<engine::Texture> Ground(int width, int height);
  // Scenery `theme` 0..4: day, late afternoon, sunset, night, orbit.
  static std::shared_ptr<engine::Texture> Background(int theme, int width, int height);
  // A medal of `tier` 0..3: bronze, silver, gold, diamond.
  static std::shared_ptr<engine::Texture> Medal(int tier, int size);
  // A rounded panel with a lighter top edge and a border.
  static std::shared_ptr<engine::Texture> Panel(int width, int height, int radius, engine::Color fill,
                                                engine::Color border);
  // A chunky button face with a darker lip below.
  static std::shared_ptr<engine::Texture> ButtonFace(int width, int height, engine::Color color);
  static std::shared_ptr<engine::Texture> PauseIcon(int size);
  static std::shared_ptr<engine::Texture> Star(int size, engine::Color color);
  // A soft round dot for particles.
  static std::shared_ptr<engine::Texture> Dot(int size);
};

}  // namespace vantry
