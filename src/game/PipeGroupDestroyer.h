#pragma once
// PipeGroupDestroyer: decides when a pair of pipes is far enough behind the character to go, and
// destroys it.

#include "engine/Component.h"
#include "game/PipeGroup.h"

namespace vantry {

class PipeGroupDestroyer : public engine::Component {
 public:
  const engine::GameObject* player = nullptr;  // the character
  float minDistanceToDestroy = 4;              // world units behind the character

  // True exactly when the pair is behind the character by strictly more than the distance.
  bool CanDestroy(const PipeGroup& pipe) const;
  // Destroys the bottom pipe's object, then the top pipe's.
  void Destroy(const PipeGroup& pipe);
};

}  // namespace vantry
