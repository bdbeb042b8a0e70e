/*
 * Connects the overview's buttons once in Awake and decides on each enabling which of them are
 * offered. The wallet can change between two showings, so the choice cannot be made in Awake.
 */
#include "wallet/WalletOverviewScreen.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

void WalletOverviewScreen::Awake() {
  if (screenSet) {
    screenSet->ShowOnPress(recoveryPhrase_btn, "recovery_phrase_screen");
    screenSet->ShowOnPress(delete_btn, "delete_wallet_screen");
  }
  if (logOut_btn)
    logOut_btn->AddListener([] {
      if (auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true)) holder->LogOut();
    });
}

void WalletOverviewScreen::OnEnable() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  // False also when the service is not registered, which hides both buttons.
  const bool inApp = holder && holder->CurrentInGameWallet();
  for (engine::Button* button : {recoveryPhrase_btn, delete_btn})
    if (button) button->Object().SetActive(inApp);
}

}  // namespace vantry
