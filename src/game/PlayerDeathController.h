#pragma once
// PlayerDeathController: the character's dead flag and the road to the game-over phase. Die() kills the
// character once and ends the run; its own check of contacts with a Pipe kills without ending the run
// (see the course's trigger arrangement in app/GameplayScene.cpp for how every fatal contact still ends
// the run exactly once).

#include "engine/Component.h"

namespace vantry {

class GameMode;
class PlayerAnimationController;
class PlayerController;
class PlayerInputs;

class PlayerDeathController : public engine::Component {
 public:
  PlayerController* playerController = nullptr;
  PlayerInputs* playerInputs = nullptr;
  PlayerAnimationController* playerAnimation = nullptr;
  GameMode* gameMode = nullptr;

  bool PlayerIsDead() const { return _playerIsDied; }
  PlayerController* Controller() const { return playerController; }

  // Kills the character and calls GameMode::GameOver; nothing for a character already dead.
  void Die();
  // A contact with an object carrying a Pipe kills the character (without GameOver) unless already dead.
  void OnTriggerEnter2D(engine::BoxTrigger& other) override;
  // Alive again, input unlocked. The animator stays as it is.
  void Reset();

 private:
  void Kill();
  bool _playerIsDied = false;
};

}  // namespace vantry
