/*
 * Moves and ages the live particles each frame, removes those past their lifetime, then adds
 * births for the distance travelled and the time passed. Removal comes first, so dead particles
 * free room under `maxParticles`, and newborns stay at age 0 until the next frame. Fractions of a
 * birth are carried between frames, so a low rate still yields particles when frames are short.
 */
#include "engine/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace vantry::engine {

void ParticleEmitter::OnEnable() {
  // Travel while inactive (a reset teleports the object) does not count as distance.
  _hasLastPosition = false;
  _distanceCarry = 0;
}

void ParticleEmitter::Emit(Vec2 at) {
  if (_particles.size() >= maxParticles) return;
  std::uniform_real_distribution<float> spread(-velocitySpread, velocitySpread);
  std::uniform_real_distribution<float> unit(-0.5f, 0.5f);
  Particle p;
  p.position = at + emitOffset + Vec2{emitBoxSize.x * unit(_random), emitBoxSize.y * unit(_random)};
  p.velocity = startVelocity + Vec2{spread(_random), spread(_random)};
  p.color = startColor;
  p.lifetime = lifetime;
  p.size = startSize;
  _particles.push_back(p);
}

void ParticleEmitter::LateUpdate() {
  float dt = Time::DeltaTime();
  for (auto& p : _particles) {
    p.age += dt;
    p.position = p.position + p.velocity * dt;
  }
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  Vec2 now = Object().WorldPosition();
  // The first update after enabling measures from the current position, so it counts no travel.
  Vec2 from = _hasLastPosition ? _lastPosition : now;
  _hasLastPosition = true;
  _lastPosition = now;
  if (rateOverDistance > 0) {
    Vec2 d = now - from;
    float travelled = std::sqrt(d.x * d.x + d.y * d.y);
    // At 2 per unit, moving 0.7 units from a carry of 0 gives 1.4: one birth now, 0.4 kept.
    _distanceCarry += travelled * rateOverDistance;
    int births = static_cast<int>(_distanceCarry);
    _distanceCarry -= static_cast<float>(births);
    // Spread along the way travelled this frame, oldest first.
    for (int i = 0; i < births; ++i) Emit(from + d * (static_cast<float>(i + 1) / static_cast<float>(births)));
  } else {
    _distanceCarry = 0;
  }
  if (rateOverTime > 0) {
    _timeCarry += dt * rateOverTime;
    int births = static_cast<int>(_timeCarry);
    _timeCarry -= static_cast<float>(births);
    for (int i = 0; i < births; ++i) Emit(now);
  }
}

float ParticleEmitter::SizeOf(const Particle& p) const {
  // A lifetime of 0 counts as already over, which avoids the division. Halfway through life, size
  // 0.12 with factor 0.3 gives 0.12 × 0.65 = 0.078.
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return p.size * (1 + (endSizeFactor - 1) * t);
}

float ParticleEmitter::AlphaOf(const Particle& p) const {
  float t = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
  return 1 - t;
}

}  // namespace vantry::engine
