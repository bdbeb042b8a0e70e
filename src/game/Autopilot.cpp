#include "game/Autopilot.h"

#include "engine/GameObject.h"
#include "engine/Input.h"
#include "game/EndlessPipeGenerator.h"
#include "game/PlayerController.h"

namespace vantry {

float Autopilot::AimHeight() const {
  if (!player || !generator) return cruiseHeight;
  float x = player->Object().WorldPosition().x;
  for (const PipeGroup& pair : generator->PipeList()) {
    if (pair.XPosition() + pipeHalfWidth < x) continue;
    float bottom = pair.bottomPipe->TopPosition().y, top = pair.topPipe->TopPosition().y;
    return bottom + (top - bottom) * aimAboveBottom;
  }
  return cruiseHeight;
}

void Autopilot::Update() {
  if (!on || !player || !player->enabled || player->IsDead()) return;
  // Flap once the character is below the aim and no longer rising; a flap lifts it by about one gap third.
  if (player->Object().WorldPosition().y < AimHeight() && player->Velocity().y <= 0) {
    engine::Input::PressSpace();
    ++_flaps;
  }
}

}  // namespace vantry
