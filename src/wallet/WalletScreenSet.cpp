/*
 * Switches the panel between its screens by activating one object and deactivating the others. The
 * start screen and button presses both go through ShowScreen.
 */
#include "wallet/WalletScreenSet.h"

#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace vantry {

void WalletScreen::ShowScreen() { Object().SetActive(true); }
void WalletScreen::HideScreen() { Object().SetActive(false); }

void WalletScreenSet::Awake() { ShowScreen(startScreen); }

void WalletScreenSet::ShowScreen(const std::string& name) {
  bool known = false;
  // An entry without a screen counts as unknown; otherwise naming it would hide everything and
  // show nothing.
  for (auto& [screenName, screen] : screens) known = known || (screen && screenName == name);
  if (!known) {
    core::Log::Warning("No wallet screen named '" + name + "'");
    return;
  }
  // Hiding comes first, so two screens are not active together during a switch.
  for (auto& [screenName, screen] : screens)
    if (screen && screenName != name) screen->HideScreen();
  for (auto& [screenName, screen] : screens)
    if (screen && screenName == name) screen->ShowScreen();
}

void WalletScreenSet::ShowOnPress(engine::Button* button, const std::string& name) {
  if (!button) return;
  const std::weak_ptr<void> life = LifeToken();
  button->AddListener([this, life, name] {
    if (!life.expired()) ShowScreen(name);
  });
}

}  // namespace vantry
