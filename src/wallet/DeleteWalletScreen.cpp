/*
 * Wires the two buttons: back returns to the wallet screen, while confirm has the wallet service
 * delete the in-app wallet and leaves only once that worked, so a failed deletion keeps the
 * question open.
 */
#include "wallet/DeleteWalletScreen.h"

#include "core/Log.h"
#include "engine/Widgets.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

void DeleteWalletScreen::Awake() {
  if (screenSet) screenSet->ShowOnPress(back_btn, "wallet_screen");
  if (confirm_btn)
    confirm_btn->AddListener([this] {
      auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
      if (!holder) return;
      if (auto deleted = holder->DeleteInGameWallet(); !deleted) {
        core::Log::Error("The wallet was not deleted: " + deleted.Error());
        return;
      }
      if (screenSet) screenSet->ShowScreen("wallet_screen");
    });
}

}  // namespace vantry
