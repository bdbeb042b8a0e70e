/*
 * Judges a pair by horizontal distance alone and removes both pipes' objects from the scene.
 */
#include "game/PipeGroupDestroyer.h"

#include "engine/Scene.h"

namespace vantry {

bool PipeGroupDestroyer::CanDestroy(const PipeGroup& pipe) const {
  if (!player) return false;
  float px = player->WorldPosition().x, x = pipe.XPosition();
  // At distance 4 with the character at x 10, a pair at 6 stays and one at 5 may go.
  return x < px && px - x > minDistanceToDestroy;
}

void PipeGroupDestroyer::Destroy(const PipeGroup& pipe) {
  GetScene().Destroy(pipe.bottomPipe->Object());
  GetScene().Destroy(pipe.topPipe->Object());
}

}  // namespace vantry
