#pragma once
// PipeGroupSpawner: creates and places one pair of pipes at a time, each the previous pair's x plus a
// fixed offset (the first at the initial x), the bottom at a random height and the top a random gap above
// it. Draws come from the engine's global generator: bottom height first, then gap.

#include <optional>

#include "engine/Component.h"
#include "engine/Geometry.h"
#include "engine/Scene.h"
#include "game/PipeGroup.h"

namespace vantry {

class PipeGroupSpawner : public engine::Component {
 public:
  engine::Template pipeTopTemplate;               // builds a top pipe (carries a Pipe)
  engine::Template pipeBottomTemplate;            // builds a bottom pipe (carries a Pipe)
  engine::Vec2 initialPosition;                   // only x is used: the first pair's x after a start
  float offsetX = 4;                              // world units from one pair to the next
  float minPipeBottomY = -2, maxPipeBottomY = 2;  // world units: range of the bottom anchor's y
  float minGapHeight = 3, maxGapHeight = 3.5f;    // world units: range of the gap between the anchors

  // Creates one pair as children of this object, places it and remembers it as the last pair.
  PipeGroup SpawnPipes();
  // Forgets the last pair: the next one goes at the initial x.
  void Reset() { _lastPipe.reset(); }
  const std::optional<PipeGroup>& LastPipe() const { return _lastPipe; }

 private:
  Pipe& Make(const engine::Template& recipe);
  std::optional<PipeGroup> _lastPipe;
};

}  // namespace vantry
