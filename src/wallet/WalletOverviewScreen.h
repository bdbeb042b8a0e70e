#pragma once
// WalletOverviewScreen: the wallet panel's first screen. Besides the receive button (wired by the scene)
// it offers, for the in-app wallet only, its recovery phrase and its deletion (each on a screen of its own
// that asks first), and for any wallet the log out, which ends the session at once: nothing is lost by it.
// Main thread only.

#include "wallet/WalletScreenSet.h"

namespace vantry {

namespace engine {
class Button;
}

class WalletOverviewScreen : public WalletScreen {
 public:
  // Editor-set.
  engine::Button* recoveryPhrase_btn = nullptr;
  engine::Button* logOut_btn = nullptr;
  engine::Button* delete_btn = nullptr;
  WalletScreenSet* screenSet = nullptr;

  void Awake() override;
  // Shows the in-app wallet's buttons only while it is the one logged in.
  void OnEnable() override;
};

}  // namespace vantry
