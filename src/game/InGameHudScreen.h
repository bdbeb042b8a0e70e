#pragma once
// InGameHudScreen: the HUD of a run — the score, refreshed after all frame updates, and the pause button.

#include "engine/Component.h"

namespace vantry::engine {
class Text;
}

namespace vantry {

class GameMode;

class InGameHudScreen : public engine::Component {
 public:
  GameMode* gameMode = nullptr;
  engine::Text* scoreText = nullptr;

  void LateUpdate() override;
  // The pause button.
  void PauseGame();
};

}  // namespace vantry
