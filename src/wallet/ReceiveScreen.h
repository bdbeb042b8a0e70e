#pragma once
// ReceiveScreen: the wallet panel's screen for receiving SOL — the logged-in wallet's public key as text
// and as a QR code, and an airdrop button that is shown only off the main network. Main thread only.

#include <cstdint>

#include "chain/Lamports.h"
#include "core/Task.h"
#include "wallet/WalletScreenSet.h"

namespace vantry {

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class ReceiveScreen : public WalletScreen {
 public:
  static constexpr int QrSize = 256;                                       // pixels, each side
  static constexpr std::uint64_t AirdropLamports = chain::LamportsPerSol;  // 1 SOL

  // Editor-set.
  engine::Button* airdrop_btn = nullptr;
  engine::Button* close_btn = nullptr;  // may be null
  engine::Text* publicKey_txt = nullptr;
  engine::Image* qrCode_img = nullptr;
  WalletScreenSet* screenSet = nullptr;  // the set the close button returns to "wallet_screen" in

  void Start() override;
  void ShowScreen() override;
  void HideScreen() override;
  void CheckAndToggleAirdrop();
  void GenerateQR();

 private:
  core::Task<void> RequestAirdrop();
};

}  // namespace vantry
