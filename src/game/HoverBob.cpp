/*
 * Aims a sine offset at the picture's local height while the character waits, and zero otherwise.
 */
#include "game/HoverBob.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "game/PlayerController.h"

namespace vantry {

void HoverBob::LateUpdate() {
  float dt = engine::Time::DeltaTime();
  bool waiting = player && !player->enabled && !player->IsDead();
  _phase = waiting ? _phase + dt : 0;
  float goal = waiting ? amplitude * std::sin(_phase * frequency * 2 * 3.14159265f) : 0;
  auto& at = Object().transform.localPosition;
  // At easing 10, a 0.02 s frame closes a fifth of the distance; the clamp keeps a long frame from
  // overshooting.
  at.y += (goal - at.y) * std::clamp(easing * dt, 0.0f, 1.0f);
}

}  // namespace vantry
