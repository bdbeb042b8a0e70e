#pragma once
// ChainScene: the wallet, transaction and NFT services of the scene, and the wallets they work with,
// configured from the settings (node address, cluster, password, receivers).

#include "engine/Scene.h"

namespace vantry::app {

struct Settings;
struct SceneHandles;

// Adds the services under `services` (inside the scene's creation batch).
void BuildChainServices(engine::Scene& scene, engine::GameObject& services, const Settings& settings,
                        SceneHandles& handles);

}  // namespace vantry::app
