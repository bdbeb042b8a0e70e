/*
 * Shake reaches the live instances through a static list that Awake fills and OnDestroy empties;
 * LateUpdate then offsets each object from the rest position taken in Awake.
 */
#include "engine/CameraShake.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace vantry::engine {

namespace {
std::vector<CameraShake*>& Shakers() {
  static std::vector<CameraShake*> all;
  return all;
}
}  // namespace

void CameraShake::Shake(float duration, float amount) {
  for (CameraShake* s : Shakers()) s->StartShake(duration, amount);
}

void CameraShake::StartShake(float duration, float amount) {
  _duration = std::max(0.0f, duration);
  _remaining = _duration;
  _amount = amount;
}

void CameraShake::Awake() {
  _rest = Object().transform.localPosition;
  Shakers().push_back(this);
}

void CameraShake::OnDestroy() { std::erase(Shakers(), this); }

void CameraShake::LateUpdate() {
  if (_remaining <= 0) {
    Object().transform.localPosition = _rest;
    return;
  }
  _remaining = std::max(0.0f, _remaining - Time::DeltaTime());
  // With duration 0.5 and amount 2, a frame that leaves 0.25 seconds gets strength 1, so each axis
  // moves by at most 1.
  float strength = _duration > 0 ? _amount * (_remaining / _duration) : 0;
  std::uniform_real_distribution<float> jitter(-1, 1);
  Object().transform.localPosition = _rest + Vec2{jitter(_random), jitter(_random)} * strength;
}

}  // namespace vantry::engine
