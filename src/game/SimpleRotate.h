#pragma once
// SimpleRotate: turns its object about the depth axis every frame (a spinner). The angle is per frame,
// not per second, so the spin rate follows the frame rate and ignores the time scale.

#include "engine/Component.h"

namespace vantry {

class SimpleRotate : public engine::Component {
 public:
  float speed = 5;  // degrees per frame, counter-clockwise
  void Update() override;
};

}  // namespace vantry
