/*
 * Places a pipe by its anchor instead of its own origin.
 */
#include "game/Pipe.h"

#include "engine/GameObject.h"

namespace vantry {

engine::Vec2 Pipe::TopPosition() const { return (topAnchor ? *topAnchor : Object()).WorldPosition(); }

void Pipe::SetPositionTopAnchored(engine::Vec2 position) {
  engine::Vec2 p = Object().WorldPosition();
  engine::Vec2 a = TopPosition();
  // Pipe at y 5, anchor at 3, target 4: the pipe moves up 1, to 6.
  Object().SetWorldPosition(p + (position - a));
}

}  // namespace vantry
