#pragma once
// SwipeArea: takes horizontal drags over everything below its object and hands them to its owner (the
// paged main view follows the finger and settles on a page when it is let go). Vertical drags pass to
// the scroll views inside it. Main thread only.

#include <functional>

#include "engine/DragTarget.h"

namespace vantry::engine {

class SwipeArea : public DragTarget {
 public:
  // Canvas units moved so far in this drag (positive: to the right).
  std::function<void(float distance)> onDrag;
  // Let go after `distance`, moving at `velocity` canvas units per second.
  std::function<void(float distance, float velocity)> onRelease;

  bool Dragging() const { return _dragging; }
  bool TakesDrag(DragAxis axis) const override { return axis == DragAxis::Horizontal; }
  void BeginDrag() override;
  void Drag(Vec2 delta) override;
  void EndDrag(Vec2 velocity) override;

 private:
  bool _dragging = false;
  float _distance = 0;
};

}  // namespace vantry::engine
