#pragma once
// WalletScreenSet: the wallet panel's screens (the overview "wallet_screen", the receive screen, …), of
// which one is shown at a time, switched by name. Main thread only.

#include <string>
#include <utility>
#include <vector>

#include "engine/Component.h"

namespace vantry {

namespace engine {
class Button;
}

// One screen of the set: shown and hidden by the set. Screens with more to do on showing derive from it.
class WalletScreen : public engine::Component {
 public:
  virtual void ShowScreen();
  virtual void HideScreen();
};

class WalletScreenSet : public engine::Component {
 public:
  // Name → screen. Editor-set.
  std::vector<std::pair<std::string, WalletScreen*>> screens;
  std::string startScreen = "wallet_screen";

  void Awake() override;
  // Hides every other screen and shows the one named `name`; an unknown name changes nothing.
  void ShowScreen(const std::string& name);
  // Each press of `button` (may be null) shows the screen named `name`.
  void ShowOnPress(engine::Button* button, const std::string& name);
};

}  // namespace vantry
