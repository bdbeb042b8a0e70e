#pragma once
// HighscoreScene: the highscore service of the scene, with its fee receiver from the settings, and the
// game's link to the sum of all highscores.

#include "engine/Scene.h"

namespace vantry::app {

struct Settings;

// Adds the service under `services` (inside the scene's creation batch). Reads the settings
// "highscore-program" and "highscore-fee-receiver" (base58 keys; the dev node's on localnet and custom
// nodes, none on public clusters, when unset or not a key).
void BuildHighscoreService(engine::Scene& scene, engine::GameObject& services, const Settings& settings);

}  // namespace vantry::app
