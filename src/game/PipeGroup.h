#pragma once
// PipeGroup: one pair of pipes, bottom and top, with the gap between their anchors. The pipes belong to
// the scene; a group only points at them.

#include "engine/GameObject.h"
#include "game/Pipe.h"

namespace vantry {

struct PipeGroup {
  Pipe* topPipe = nullptr;
  Pipe* bottomPipe = nullptr;
  // The bottom pipe's world x.
  float XPosition() const { return bottomPipe->Object().WorldPosition().x; }
};

}  // namespace vantry
