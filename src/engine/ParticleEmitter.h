#pragma once
// ParticleEmitter: a small world-space particle system. Particles are born as the emitter's object
// travels (`rateOverDistance` per world unit) and over time (`rateOverTime` per second); each takes the
// emitter's `startColor` at its birth, so changing the colour only affects new particles. They drift with
// their start velocity, shrink and fade over their lifetime, and are drawn by the painter among the
// sprites by `sortingOrder` (squares of their colour, or `texture` tinted). Advanced in LateUpdate, after
// the frame's motion, in scaled game time (a pause freezes them). Main thread only.

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class Texture;

class ParticleEmitter : public Component {
 public:
  struct Particle {
    Vec2 position;  // world units
    Vec2 velocity;  // world units per second
    Color color;
    float age = 0;       // seconds
    float lifetime = 1;  // seconds
    float size = 0.1f;   // world units, at birth
  };

  float rateOverDistance = 0;  // particles per world unit travelled; 0: none
  float rateOverTime = 0;      // particles per second; 0: none
  Color startColor;
  float startSize = 0.12f;           // world units
  float endSizeFactor = 0.3f;        // size at the end of life, relative to the start size
  float lifetime = 1;                // seconds
  Vec2 startVelocity;                // world units per second
  float velocitySpread = 0;          // each axis gets an extra uniform ± this, world units per second
  Vec2 emitOffset;                   // birth point relative to the object, world units
  Vec2 emitBoxSize;                  // births spread uniformly over a box this size around that point
  std::shared_ptr<Texture> texture;  // null: plain squares
  int sortingOrder = 0;
  std::size_t maxParticles = 400;  // births beyond this are dropped

  void OnEnable() override;
  void LateUpdate() override;
  // Removes every live particle.
  void Clear() { _particles.clear(); }
  const std::vector<Particle>& Particles() const { return _particles; }
  // Current size and alpha factor of `p` (what the painter draws).
  float SizeOf(const Particle& p) const;
  float AlphaOf(const Particle& p) const;

 private:
  void Emit(Vec2 at);

  std::vector<Particle> _particles;
  Vec2 _lastPosition;
  bool _hasLastPosition = false;
  float _distanceCarry = 0;  // fractional births left over from earlier frames
  float _timeCarry = 0;
  std::minstd_rand _random{20231};  // its own generator: particles never disturb the global draws
};

}  // namespace vantry::engine
