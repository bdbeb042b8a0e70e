/*
 * Maps each Show call to the panel carrying the matching component, then swaps it with the current
 * one through ShowScreen, which also records it.
 */
#include "game/ScreenController.h"

#include "game/GameOverScreen.h"
#include "game/InGameHudScreen.h"
#include "game/PauseScreen.h"
#include "game/StartScreen.h"
#include "game/WaitingScreen.h"

namespace vantry {

void ScreenController::Awake() {
  for (engine::GameObject* s : screens)
    if (s) s->SetActive(false);
}

void ScreenController::ShowStartHud() { ShowScreenWith<StartScreen>("StartScreen"); }
void ScreenController::ShowWaitingHud() { ShowScreenWith<WaitingScreen>("WaitingScreen"); }
void ScreenController::ShowInGameHud() { ShowScreenWith<InGameHudScreen>("InGameHudScreen"); }
void ScreenController::ShowPauseHud() { ShowScreenWith<PauseScreen>("PauseScreen"); }
void ScreenController::ShowGameOverHud() { ShowScreenWith<GameOverScreen>("GameOverScreen"); }

void ScreenController::ShowScreen(engine::GameObject* screen) {
  // Hiding must come first: in the other order, a request for the screen already up would leave it
  // hidden.
  CloseCurrent();
  if (screen) screen->SetActive(true);
  // A null screen is recorded too, leaving no panel current.
  currentScreen = screen;
}

void ScreenController::CloseCurrent() {
  // The pointer is kept, so a repeated call hides the same panel again.
  if (currentScreen) currentScreen->SetActive(false);
}

}  // namespace vantry
