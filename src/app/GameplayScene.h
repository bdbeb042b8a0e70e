#pragma once
// GameplayScene: the flying game's part of the scene — the camera rig and backgrounds, the course, the
// character, the five screens, the fade overlay, audio, and the game mode that conducts them, tuned by
// GameplayTuning.h. Also adds the automation commands of GameplayCommands.h.

#include "app/GameScene.h"

namespace vantry::app {

struct Settings;

// Builds the game into `scene` (inside the caller's creation batch), its interface under `canvas`.
// Reads the settings "autopilot" (true/false) and "seed" (the course's random seed; a fresh one when unset).
void BuildGameplay(engine::Scene& scene, engine::GameObject& canvas, const Settings& settings, SceneHandles& handles);

}  // namespace vantry::app
