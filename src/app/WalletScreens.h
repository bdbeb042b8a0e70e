#pragma once
// WalletScreens: the wallet panel of the wallet page — its toggle button, the websocket lamp, the
// overview screen, the receive screen with the key's QR code, the in-app wallet's recovery phrase and
// deletion screens — and the node's websocket client.

#include "engine/Scene.h"

namespace vantry::engine {
class Button;
}

namespace vantry::app {

struct Settings;

// Builds the panel under `connectedRoot` (the part of the wallet page shown once a wallet is connected),
// inside the scene's creation batch. The websocket client connects to the "ws" setting; without one the
// lamp stays red. Returns the log out button.
engine::Button& BuildWalletPanel(engine::Scene& scene, engine::GameObject& connectedRoot, const Settings& settings);

}  // namespace vantry::app
