#pragma once
// DragTarget: a component that a pointer drag (or the wheel) can move — a scroll view, a swipe area.
// PointerGestures picks, once a press has moved past the tap threshold, the nearest active target above
// the pressed widget that takes the drag's main axis; from then on the press is a drag and no tap.
// Distances are canvas units with y up, velocities canvas units per second. Main thread only.

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

enum class DragAxis { Horizontal, Vertical };

class DragTarget : public Component {
 public:
  virtual bool TakesDrag(DragAxis axis) const = 0;
  virtual void BeginDrag() {}
  // The pointer moved by `delta` since the last call.
  virtual void Drag(Vec2 delta) = 0;
  // The pointer was released moving at `velocity`.
  virtual void EndDrag(Vec2 /*velocity*/) {}
  virtual bool TakesWheel() const { return false; }
  virtual void Wheel(float /*notches*/) {}
};

}  // namespace vantry::engine
