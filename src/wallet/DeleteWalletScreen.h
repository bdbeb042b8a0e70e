#pragma once
// DeleteWalletScreen: asks before the in-app wallet's keystore is deleted from the device, saying what is
// lost; "Yes, delete" deletes it and logs out, "Back" returns to the overview. A deletion that fails is
// said (notice and error line) and nothing changes. Main thread only.

#include "wallet/WalletScreenSet.h"

namespace vantry {

namespace engine {
class Button;
}

class DeleteWalletScreen : public WalletScreen {
 public:
  // Editor-set.
  engine::Button* confirm_btn = nullptr;
  engine::Button* back_btn = nullptr;
  WalletScreenSet* screenSet = nullptr;

  void Awake() override;
};

}  // namespace vantry
