#pragma once
// GameScene: the one place that creates every object of the game's scene and sets its values.

#include "engine/Scene.h"

namespace vantry {
class BlimpSystem;
class MessageRouter;
}  // namespace vantry

namespace vantry::app {

struct Settings;

// What the automation and the shell need to reach directly.
struct SceneHandles {
  MessageRouter* router = nullptr;
  BlimpSystem* blimps = nullptr;
  engine::GameObject* blimpRoot = nullptr;
};

// Builds the scene as one creation batch: every object exists before any creation step runs.
SceneHandles BuildGameScene(engine::Scene& scene, const Settings& settings);

}  // namespace vantry::app
