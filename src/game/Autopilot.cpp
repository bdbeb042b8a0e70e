/*
 * Each frame Update advances the demo loop, then presses space if the character is below AimHeight
 * and not rising. The aim comes from the generator's oldest-first list, so the first pair not yet
 * passed is the next gap.
 */
#include "game/Autopilot.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/Time.h"
#include "game/EndlessPipeGenerator.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "game/PlayerController.h"
#include "game/ScreenController.h"
#include "game/StartScreen.h"

namespace vantry {

using engine::GameObject;

float Autopilot::AimHeight() const {
  if (!player || !generator) return cruiseHeight;
  float x = player->Object().WorldPosition().x;
  for (const PipeGroup& pair : generator->PipeList()) {
    if (pair.XPosition() + pipeHalfWidth < x) continue;
    float bottom = pair.bottomPipe->TopPosition().y, top = pair.topPipe->TopPosition().y;
    // With gap edges at -1 and 1 and a fraction of 0.38, the aim is -0.24.
    return bottom + (top - bottom) * aimAboveBottom;
  }
  return cruiseHeight;
}

void Autopilot::RunDemo() {
  GameObject* current = screens && gameMode ? screens->currentScreen : nullptr;
  bool onStart = current && current->ActiveSelf() && current->GetComponent<StartScreen>();
  // Reads player unchecked: Update has already returned if it is null.
  bool landed = current && current->ActiveSelf() && current->GetComponent<GameOverScreen>() && !player->enabled;
  if (!onStart && !landed) {
    _idle = 0;
    return;
  }
  _idle += engine::Time::DeltaTime();
  if (_idle < demoPause) return;
  _idle = 0;
  if (onStart)
    gameMode->StartWaiting();
  else
    gameMode->StartRoutine(gameMode->RestartGameRoutine());
}

void Autopilot::Update() {
  if (!on || !player) return;
  // Must come before the return below, since the landed case needs a disabled player.
  RunDemo();
  if (!player->enabled || player->IsDead()) return;
  // Flap once the character is below the aim and no longer rising; a flap lifts it by about one gap third.
  if (player->Object().WorldPosition().y < AimHeight() && player->Velocity().y <= 0) {
    engine::Input::PressSpace();
    ++_flaps;
  }
}

}  // namespace vantry
