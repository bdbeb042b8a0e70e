#pragma once
// PauseScreen: shown while the game is paused; its button resumes.

#include "engine/Component.h"

namespace vantry {

class GameMode;

class PauseScreen : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  // The resume button.
  void ResumeGame();
};

}  // namespace vantry
