#pragma once
// HoverBob: lets the character's picture bob gently while it waits to fly (controller off, alive), and eases
// it back to rest once the run starts or the character dies. It moves only the picture's own object, never
// the character, so positions, contacts and resets are untouched. Scaled game time: a pause holds it.

#include "engine/Component.h"

namespace vantry {

class PlayerController;

class HoverBob : public engine::Component {
 public:
  PlayerController* player = nullptr;
  float amplitude = 0.12f;  // world units
  float frequency = 1.3f;   // bobs per second
  float easing = 10;        // per second, towards the bob or back to rest

  void LateUpdate() override;

 private:
  float _phase = 0;  // seconds of waiting so far
};

}  // namespace vantry
