/*
 * Feeds vertical velocity to the animator and lets the animator be switched on or off.
 */
#include "game/PlayerAnimationController.h"

#include "engine/Animator.h"
#include "game/PlayerController.h"

namespace vantry {

int PlayerAnimationKeys::VelocityYId() {
  // The static hashes the name once, on the first call, instead of every frame.
  static const int id = engine::Animator::StringToHash("VelocityY");
  return id;
}

void PlayerAnimationController::LateUpdate() {
  if (anim && player) anim->SetFloat(PlayerAnimationKeys::VelocityYId(), player->Velocity().y);
}

void PlayerAnimationController::EnableAnimations(bool value) {
  if (anim) anim->enabled = value;
}

}  // namespace vantry
