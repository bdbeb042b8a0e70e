/*
 * Keeps the death flag and stops motion, animation and input together in Kill. Die goes on to
 * GameOver, while a pipe contact ends at Kill; both do nothing once the flag is set, until Reset
 * clears it.
 */
#include "game/PlayerDeathController.h"

#include "engine/BoxTrigger.h"
#include "engine/GameObject.h"
#include "game/GameMode.h"
#include "game/Pipe.h"
#include "game/PlayerAnimationController.h"
#include "game/PlayerController.h"
#include "game/PlayerInputs.h"

namespace vantry {

void PlayerDeathController::Kill() {
  if (playerController) playerController->Die();
  if (playerAnimation) playerAnimation->EnableAnimations(false);
  if (playerInputs) playerInputs->EnableInputs(false);
  _playerIsDied = true;
}

void PlayerDeathController::Die() {
  if (_playerIsDied) return;
  Kill();
  // The flag is already set here, so a Die call made during GameOver returns at once.
  if (gameMode) gameMode->GameOver();
}

void PlayerDeathController::OnTriggerEnter2D(engine::BoxTrigger& other) {
  if (_playerIsDied || !other.Object().GetComponent<Pipe>()) return;
  Kill();
}

void PlayerDeathController::Reset() {
  _playerIsDied = false;
  if (playerInputs) playerInputs->EnableInputs(true);
}

}  // namespace vantry
