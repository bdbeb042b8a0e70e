#pragma once
// GameScene: the one place that creates every object of the game's scene and sets its values.

#include <functional>
#include <vector>

#include "engine/Scene.h"

namespace vantry {
class BlimpSystem;
class MessageRouter;
}  // namespace vantry

namespace vantry::app {

struct Settings;

class AutomationDriver;

// What the automation and the shell need to reach directly.
struct SceneHandles {
  MessageRouter* router = nullptr;
  BlimpSystem* blimps = nullptr;
  engine::GameObject* blimpRoot = nullptr;
  engine::GameObject* canvas = nullptr;
  // Called once the automation driver exists, so scene code can add its own commands.
  std::vector<std::function<void(AutomationDriver&)>> automationHooks;
};

// Builds the scene as one creation batch: every object exists before any creation step runs.
SceneHandles BuildGameScene(engine::Scene& scene, const Settings& settings);

}  // namespace vantry::app
