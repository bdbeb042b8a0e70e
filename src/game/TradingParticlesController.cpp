/*
 * Recolours the emitter from the change in height between two frames.
 */
#include "game/TradingParticlesController.h"

#include "engine/GameObject.h"
#include "engine/ParticleEmitter.h"

namespace vantry {

void TradingParticlesController::Update() {
  engine::Vec2 now = Object().WorldPosition();
  bool up = now.y > LastPosition.y;
  if (up != IsMovingUp) {
    if (ParticleSystem) ParticleSystem->startColor = up ? UpColor : DownColor;
    IsMovingUp = up;
  }
  // Stored in every frame, flipped or not, so the next comparison spans one frame.
  LastPosition = now;
}

}  // namespace vantry
