#pragma once
// StakingScene: the staking service of the scene, the "RefreshFarmButton" that refreshes the player's
// farmer account in the game's gem farm (on the wallet page beside "Buy token"; top-left of the canvas
// when the scene has no wallet page), and the staking panel on the wallet page, opened by "FarmButton".
// The setting "gemfarm-fee-wallet" (a base58 key) is the program's fee wallet; the program's own address
// when unset. "gemfarm-farm" (a base58 key) is the farm staked in: the dev node's on localnet and custom
// nodes, none on public clusters, where the panel and every action say there is no farm.

#include "engine/Scene.h"

namespace vantry::app {

struct Settings;

// Adds the service under `services` and the button (inside the scene's creation batch, after the wallet
// page has been built).
void BuildStakingScene(engine::Scene& scene, engine::GameObject& services, engine::GameObject& canvas,
                       const Settings& settings);

}  // namespace vantry::app
