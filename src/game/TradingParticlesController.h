#pragma once
// TradingParticlesController: colours the character's trail like a price chart — new particles take
// UpColor while the object rises and DownColor while it falls or flies level. The colour changes only in
// frames where the direction flips; the first frame compares with the origin.

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {
class ParticleEmitter;
}

namespace vantry {

class TradingParticlesController : public engine::Component {
 public:
  engine::ParticleEmitter* ParticleSystem = nullptr;
  bool IsMovingUp = false;    // direction seen in the previous frame
  engine::Vec2 LastPosition;  // world position in the previous frame
  engine::Color UpColor{0.2f, 0.9f, 0.45f, 1};
  engine::Color DownColor{0.95f, 0.3f, 0.35f, 1};

  void Update() override;
};

}  // namespace vantry
