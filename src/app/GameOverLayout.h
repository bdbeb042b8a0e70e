#pragma once
// GameOverLayout: the game-over screen's two panels — the title, then the results with the medal, score,
// best, the new-best badge, the selected NFT's card, the price label and the submit, restart and quit
// buttons — and the screen's editor-set values.

#include "engine/Scene.h"

namespace vantry::engine {
class Button;
}

namespace vantry {
class AudioFX;
class GameOverScreen;
}  // namespace vantry

namespace vantry::app {

struct GameOverParts {
  GameOverScreen* screen = nullptr;
  engine::Button* restart = nullptr;
  engine::Button* quit = nullptr;
};

// Builds the screen under `parent` (inside the scene's creation batch); `click` sounds on every button.
GameOverParts BuildGameOverScreen(engine::Scene& scene, engine::GameObject& parent, AudioFX* click);

}  // namespace vantry::app
