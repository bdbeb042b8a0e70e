/*
 * Runs the start routine on the game mode, not on this screen.
 */
#include "game/WaitingScreen.h"

#include "game/GameMode.h"

namespace vantry {

void WaitingScreen::OnEnable() {
  if (gameMode) gameMode->StartRoutine(gameMode->StartGameRoutine(timeToWait));
}

}  // namespace vantry
