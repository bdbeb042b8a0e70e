#pragma once
// Pipe: one pipe of a pair. Its anchor is the point at the end that faces the gap; the spawner places
// pipes by their anchors.

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {
class GameObject;
}

namespace vantry {

class Pipe : public engine::Component {
 public:
  engine::GameObject* topAnchor = nullptr;  // set by the pipe's template; null: the pipe's own position

  // The anchor's world position.
  engine::Vec2 TopPosition() const;
  // Moves the pipe so that its anchor lands exactly on `position`, keeping the anchor's offset.
  void SetPositionTopAnchored(engine::Vec2 position);
};

}  // namespace vantry
