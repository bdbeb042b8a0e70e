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

namespace vantry::chain {
class InGameWallet;
}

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
  // Nobody is logged in any more (the wallet ended the session, or the player did): no current wallet, the
  // chosen one let go, and WalletLoggedOutMessage is raised.
  void EndSession();
  // The player ends the session: the current wallet forgets its account and key (a page's wallet is told),
  // then EndSession, with a notice. What the wallets keep on the device (the keystore) stays.
  void LogOut();
  // The in-app wallet while it is the current one (its recovery phrase and keystore), else null.
  chain::InGameWallet* CurrentInGameWallet() const;
  // Deletes the in-app wallet's keystore and ends the session; fails (and stays logged in) when the file
  // cannot be removed or the in-app wallet is not the current one.
  [[nodiscard]] core::Status DeleteInGameWallet();
  // The current wallet's public key, whichever kind it is; false and empty when nobody is logged in.
  bool TryGetPhantomPublicKey(std::string& phantomPublicKey) const;
  void ShowMessage(const std::string& message);
};

}  // namespace vantry
