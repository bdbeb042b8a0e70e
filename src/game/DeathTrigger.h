#pragma once
// DeathTrigger: an area whose contact kills the character and ends the run (PlayerDeathController::Die,
// which does nothing for a character already dead).

#include "engine/Component.h"

namespace vantry {

class DeathTrigger : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::BoxTrigger& other) override;
};

}  // namespace vantry
