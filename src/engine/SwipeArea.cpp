/*
 * Adds up a drag's horizontal movement and reports the running total, then the total with the
 * release speed.
 */
#include "engine/SwipeArea.h"

namespace vantry::engine {

void SwipeArea::BeginDrag() {
  _dragging = true;
  _distance = 0;
}

void SwipeArea::Drag(Vec2 delta) {
  // Moves of 5 and then -2 report 5 and then 3.
  _distance += delta.x;
  if (onDrag) onDrag(_distance);
}

void SwipeArea::EndDrag(Vec2 velocity) {
  _dragging = false;
  if (onRelease) onRelease(_distance, velocity.x);
}

}  // namespace vantry::engine
