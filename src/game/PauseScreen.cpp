/*
 * Forwards the resume button to the game mode, or does nothing without one.
 */
#include "game/PauseScreen.h"

#include "game/GameMode.h"

namespace vantry {

void PauseScreen::ResumeGame() {
  if (gameMode) gameMode->ResumeGame();
}

}  // namespace vantry
