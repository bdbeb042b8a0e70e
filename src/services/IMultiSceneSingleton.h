#pragma once
// IMultiSceneSingleton: a service meant to outlive a scene. It survives ServiceFactory::Reset and is told
// when a new scene has loaded. No service of this game implements it.

#include "engine/Routine.h"

namespace vantry {

class IMultiSceneSingleton {
 public:
  virtual ~IMultiSceneSingleton() = default;
  // A routine the frame loop advances once a frame until it ends.
  virtual engine::Routine HandleNewSceneLoaded() = 0;
};

}  // namespace vantry
