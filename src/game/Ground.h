#pragma once
// Ground: a ground segment. A character that touches it lands: its controller stops (see
// PlayerController::OnHitGround). Landing alone does not end a run; the segment also carries a
// DeathTrigger, added before the Ground, for that.

#include "engine/Component.h"

namespace vantry {

class Ground : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::BoxTrigger& other) override;
};

}  // namespace vantry
