#pragma once
// FadeScreen: the full-screen colour overlay for the restart cover and the white flash at game over.
// Its routines end when their fade has finished; the caller chooses which object runs them and may wait.
// The overlay's alpha moves linearly in scaled game time (a pause holds a fade where it stands).

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {
class Image;
}

namespace vantry {

class FadeScreen : public engine::Component {
 public:
  static constexpr float FlashTime = 0.05f;  // seconds, each half of the flash

  engine::Image* fadeImage = nullptr;  // covers the whole screen
  engine::Color FlashColor{1, 1, 1, 1};

  // Overlay from transparent to opaque `fadeColor` (its alpha is ignored); it stays on, opaque.
  engine::Routine FadeIn(float fadeTime, engine::Color fadeColor);
  // Overlay from opaque `fadeColor` to transparent, then hidden.
  engine::Routine FadeOut(float fadeTime, engine::Color fadeColor);
  // FadeIn then FadeOut of FlashColor over FlashTime each, both run by this object.
  engine::Routine Flash();

 private:
  engine::Routine Animate(float from, float to, float seconds);
};

}  // namespace vantry
