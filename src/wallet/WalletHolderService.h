#pragma once
// WalletHolderService: owns the wallet the whole game works with. It holds the in-app wallet and the
// deep-link (Phantom) wallet, logs in with one of them when the player presses a connect button, and from
// then on exposes that one as BaseWallet, through which every chain read, signature and send goes.
// Registers itself in the service registry when created. Main thread only.

#include <memory>
#include <string>

#include "chain/WalletBase.h"
#include "core/Result.h"
#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

class WalletHolderService : public engine::Component {
 public:
  // The deep-link wallet (Phantom) and the in-app wallet. Set by the scene.
  std::shared_ptr<chain::WalletBase> DeeplinkWallet;
  std::shared_ptr<chain::WalletBase> InGameWallet;
  // The wallet of the last LoginWith (a wallet found where the game runs), kept while it is current.
  std::shared_ptr<chain::WalletBase> ChosenWallet;
  // The current wallet: none until the first Login, then one of those above.
  chain::WalletBase* BaseWallet = nullptr;
  // The in-app wallet's password (a setting; empty by default). Never logged.
  std::string Password;

  void Awake() override;

  // Logs in with the in-app wallet (`devNetLogin` true: creating an account and asking for an airdrop of
  // 1 SOL when it is empty) or with the Phantom app; yields the account. Fails when the wallet fails.
  core::Task<core::Result<chain::WalletAccount>> Login(bool devNetLogin);
  // Logs in with `wallet`, which becomes the current one; yields the account. A failure leaves the
  // current wallet as it was.
  core::Task<core::Result<chain::WalletAccount>> LoginWith(std::shared_ptr<chain::WalletBase> wallet);
  // Nobody is logged in any more (the wallet ended the session): no current wallet, the chosen one let go.
  void EndSession();
  // The current wallet's public key, whichever kind it is; false and empty when nobody is logged in.
  bool TryGetPhantomPublicKey(std::string& phantomPublicKey) const;
  void ShowMessage(const std::string& message);
};

}  // namespace vantry
