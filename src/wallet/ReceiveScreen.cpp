/*
 * Fills the screen from the logged-in wallet each time it is shown: airdrop button, QR code and
 * key text. The airdrop runs as a detached task that asks the wallet for the lamports and hands
 * the signature to the transaction service, whose callback announces the arrival and has the
 * balance read again. The wallet is looked up through its holder at each use, so no pointer to it
 * is kept in the screen.
 */
#include "wallet/ReceiveScreen.h"

#include "chain/WalletBase.h"
#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/QrCode.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

namespace {

chain::WalletBase* CurrentWallet() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  return holder ? holder->BaseWallet : nullptr;
}

// Empty without a wallet or account, which GenerateQR takes as nothing to draw.
std::string CurrentKey() {
  chain::WalletBase* wallet = CurrentWallet();
  return wallet && wallet->Account() ? wallet->Account()->PublicKey.ToBase58() : "";
}

}  // namespace

void ReceiveScreen::Start() {
  if (airdrop_btn) airdrop_btn->AddListener([this] { core::StartDetached(RequestAirdrop()); });
  if (close_btn)
    close_btn->AddListener([this] {
      if (screenSet) screenSet->ShowScreen("wallet_screen");
    });
}

core::Task<void> ReceiveScreen::RequestAirdrop() {
  chain::WalletBase* wallet = CurrentWallet();
  if (!wallet || !wallet->Account()) co_return;
  auto asking = wallet->RequestAirdrop(chain::Lamports(AirdropLamports));
  auto signature = co_await asking;
  if (!signature) {
    core::Log::Error("The airdrop failed: " + signature.Error());
    co_return;
  }
  auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true);
  if (router) router->RaiseMessage(ShowBlimpMessage("Airdrop of 1 SOL requested"));
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>(true);
  // The request has been announced by now; without this service its arrival is simply not
  // followed.
  if (!transactions) co_return;
  // Said once it has landed, with the balance read again.
  transactions->CheckSignatureStatus(
      signature.Value().ToBase58(),
      [] {
        // Resolved anew because the callback runs long after the request and captures nothing.
        if (auto r = ServiceFactory::Instance().Resolve<MessageRouter>(true)) {
          r->RaiseMessage(ShowBlimpMessage("Airdrop of 1 SOL arrived"));
          r->RaiseMessage(SolBalanceChangedMessage{});
        }
      },
      TransactionService::TransactionResult::confirmed);
}

void ReceiveScreen::ShowScreen() {
  WalletScreen::ShowScreen();
  CheckAndToggleAirdrop();
  GenerateQR();
  if (publicKey_txt) publicKey_txt->text = CurrentKey();
}

void ReceiveScreen::HideScreen() { WalletScreen::HideScreen(); }

void ReceiveScreen::CheckAndToggleAirdrop() {
  chain::WalletBase* wallet = CurrentWallet();
  if (airdrop_btn) airdrop_btn->Object().SetActive(wallet && wallet->GetCluster() != chain::Cluster::Main);
}

void ReceiveScreen::GenerateQR() {
  if (!qrCode_img) return;
  std::string key = CurrentKey();
  // Cleared first, so that an earlier wallet's code cannot stay on screen when nobody is logged in
  // or the drawing fails.
  qrCode_img->texture = nullptr;
  if (key.empty()) return;
  // A 44-character key takes 33 modules at level M, which gives six pixels per module at 256.
  auto code = QrCode::Generate(key, QrSize, QrSize);
  if (code)
    qrCode_img->texture = *code;
  else
    core::Log::Warning("No QR code for the key: " + code.Error());
}

}  // namespace vantry
