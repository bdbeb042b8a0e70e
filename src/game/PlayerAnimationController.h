#pragma once
// PlayerAnimationController: hands the character's vertical speed to its animator every frame, after all
// frame updates, as the float parameter "VelocityY".

#include "engine/Component.h"

namespace vantry::engine {
class Animator;
}

namespace vantry {

class PlayerController;

struct PlayerAnimationKeys {
  // The animator id of "VelocityY", computed on first use.
  static int VelocityYId();
};

class PlayerAnimationController : public engine::Component {
 public:
  engine::Animator* anim = nullptr;
  PlayerController* player = nullptr;

  void LateUpdate() override;
  // Switches the animator on or off.
  void EnableAnimations(bool value);
};

}  // namespace vantry
