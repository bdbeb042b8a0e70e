/*
 * Copies the current score into the text each late update and forwards the pause button; an unset
 * pointer skips the work.
 */
#include "game/InGameHudScreen.h"

#include <string>

#include "engine/Widgets.h"
#include "game/GameMode.h"

namespace vantry {

void InGameHudScreen::LateUpdate() {
  if (gameMode && scoreText) scoreText->text = std::to_string(gameMode->Score());
}

void InGameHudScreen::PauseGame() {
  if (gameMode) gameMode->PauseGame();
}

}  // namespace vantry
