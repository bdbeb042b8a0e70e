#pragma once
// ScoreIncrementTrigger: the score area of one pair of pipes; the character crossing it scores.

#include "engine/Component.h"

namespace vantry {

class ScoreIncrementTrigger : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::BoxTrigger& other) override;
};

}  // namespace vantry
