#pragma once
// GroundParallax: two ground segments that leap-frog each other so the ground never ends. After all frame
// updates, a segment the character has passed by more than the tolerance moves to the far side of the
// other one.

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry {

class Ground;
class PlayerController;

class GroundParallax : public engine::Component {
 public:
  Ground* groundLeft = nullptr;
  Ground* groundRight = nullptr;
  PlayerController* player = nullptr;
  float tolerance = 8;  // world units

  // Measures the spacing and the start positions.
  void Start() override;
  void LateUpdate() override;
  // Right segment, then left, back to their start positions.
  void Reset();

  engine::Vec2 delta;                     // right segment minus left segment, at start
  engine::Vec2 groundRightStartPosition;  // world units, at start
  engine::Vec2 groundLeftStartPosition;
};

}  // namespace vantry
