#pragma once
// NftScreens: the shell of the application around the game — the paged main view (page 0 the wallet and
// its NFT lists, page 1 the game, page 2 the introduction), its tab bar, the NFT list screen with its
// cards and context menu, and the balance widgets.

#include "engine/Scene.h"

namespace vantry::app {

struct Settings;
struct SceneHandles;

// Builds the pages under `canvas` (inside the scene's creation batch, after the game's screens).
void BuildNftScreens(engine::Scene& scene, engine::GameObject& canvas, const Settings& settings, SceneHandles& handles);

// The template of one NFT card (an NftItemView with its icon, texts and selection marker), `width` wide.
engine::GameObject& NftCardRecipe(engine::Scene& scene, engine::GameObject* parent, float width);

}  // namespace vantry::app
