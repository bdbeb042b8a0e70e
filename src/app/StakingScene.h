#pragma once
// StakingScene: the staking service of the scene and the one control bound to it, "RefreshFarmButton",
// which refreshes the player's farmer account in the game's gem farm. The button sits on the wallet page
// beside "Buy token" (top-left of the canvas when the scene has no wallet page).

#include "engine/Scene.h"

namespace vantry::app {

// Adds the service under `services` and the button (inside the scene's creation batch, after the wallet
// page has been built).
void BuildStakingScene(engine::Scene& scene, engine::GameObject& services, engine::GameObject& canvas);

}  // namespace vantry::app
