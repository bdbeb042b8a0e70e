#pragma once
// WalletScreens: the wallet panel of the wallet page — its toggle button, the websocket lamp, the
// overview screen and the receive screen with the key's QR code — and the node's websocket client.

#include "engine/Scene.h"

namespace vantry::app {

struct Settings;

// Builds the panel under `connectedRoot` (the part of the wallet page shown once a wallet is connected),
// inside the scene's creation batch. The websocket client connects to the "ws" setting; without one the
// lamp stays red.
void BuildWalletPanel(engine::Scene& scene, engine::GameObject& connectedRoot, const Settings& settings);

}  // namespace vantry::app
