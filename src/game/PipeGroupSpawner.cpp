/*
 * Builds the bottom pipe first, because the top is placed from its anchor. The remembered pair's
 * current x is the base for the next, so its bottom pipe must still exist at the next spawn unless
 * Reset came first.
 */
#include "game/PipeGroupSpawner.h"

#include <cassert>

#include "engine/Random.h"

namespace vantry {

Pipe& PipeGroupSpawner::Make(const engine::Template& recipe) {
  engine::GameObject& root = GetScene().Instantiate(recipe, &Object());
  Pipe* pipe = root.GetComponent<Pipe>();
  assert(pipe && "a pipe template must put a Pipe on its root");
  return *pipe;
}

PipeGroup PipeGroupSpawner::SpawnPipes() {
  Pipe& bottom = Make(pipeBottomTemplate);
  // With initial x 6 and offset 4, pairs land at 6, 10, 14.
  float x = _lastPipe ? _lastPipe->XPosition() + offsetX : initialPosition.x;
  float y = engine::Random::Range(minPipeBottomY, maxPipeBottomY);
  bottom.Object().SetWorldPosition({x, y});
  Pipe& top = Make(pipeTopTemplate);
  float gap = engine::Random::Range(minGapHeight, maxGapHeight);
  // Bottom anchor at y 1 and a gap of 3 put the top's anchor at 4.
  top.SetPositionTopAnchored(bottom.TopPosition() + engine::Vec2{0, gap});
  PipeGroup group{&top, &bottom};
  _lastPipe = group;
  return group;
}

}  // namespace vantry
