#pragma once
// NftListScreen: where the player connects a wallet and sees its NFTs. Before login it shows the two login
// buttons; after the first successful login the wallet's key, the tab bar and the two NFT lists, plus the
// reload buttons, the collection and swap pages (opened in the wallet app's browser) and the
// demonstration transfer. A log out returns to the login buttons. A failed login is said (a notice and an error line
// with the reason) and leaves the login buttons usable again; they are off while a login runs. Main thread only.
//
// @warning The button handlers start tasks that resume into this screen; the scene keeps it for the life
// of the process.

#include <memory>
#include <string>

#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace chain {
class WalletBase;
}  // namespace chain

class NftItemListView;
struct NftArrivedMessage;
struct NftLoadingStartedMessage;
struct NftLoadingFinishedMessage;
struct WalletLoggedOutMessage;

class NftListScreen : public engine::Component {
 public:
  // Editor-set buttons.
  engine::Button* PhantomLoginButton = nullptr;
  engine::Button* DevnetInGameWalletButton = nullptr;
  engine::Button* GetNFtsDataButton = nullptr;
  engine::Button* GetNFtsNotCachedButton = nullptr;
  engine::Button* GetGlimmetButton = nullptr;
  engine::Button* GetVantryTokenButton = nullptr;
  engine::Button* PhantomTransactionButton = nullptr;
  // Editor-set lists and panels.
  vantry::NftItemListView* NftItemListView = nullptr;
  vantry::NftItemListView* GlimmetNftItemListView = nullptr;
  engine::GameObject* YouDontOwnAGlimmetRoot = nullptr;
  engine::GameObject* YouOwnAGlimmetRoot = nullptr;
  engine::GameObject* ConnectedRoot = nullptr;
  engine::GameObject* NotConnectedRoot = nullptr;
  engine::GameObject* TabBarRoot = nullptr;
  engine::GameObject* LoadingSpinner = nullptr;
  engine::Text* WalletPubKeyText = nullptr;
  // The transfer button's caption: it asks for the second tap. Editor-set, optional.
  engine::Text* PhantomTransactionCaption = nullptr;
  std::string TransferLabel = "Send 0.1 SOL";
  std::string ConfirmTransferLabel = "Tap to confirm";
  float ConfirmSeconds = 4;  // unscaled seconds the first tap stays armed
  int WalletPage = 0;        // the page of the main view this screen is on

  // The wallet panel's log out button: off while NFTs load (the load would run on into the login screen).
  // Editor-set, optional.
  engine::Button* LogOutButton = nullptr;

  // Settings: the collection's page, the swap site's host (with scheme, no path) and the game token.
  std::string GlimmetPageUrl;
  std::string SwapHostUrl;
  // The game token's mint (base58), the swap's output; empty where the cluster has none (the button
  // then says so).
  std::string GameTokenMint;

  void Start() override;
  void Update() override;

  void OnPhantomButtonClicked();
  void OnDevnetInGameWalletButtonClicked();
  void OnGetNftButtonClicked();
  void OnNFtsNotCachedButtonClicked();
  void OnGetGlimmetButtonClicked();
  void OnGetVantryTokenButtonClicked();
  // Money leaves the wallet: the first tap arms the button (its caption asks for confirmation), a second
  // tap within ConfirmSeconds sends.
  void OnPhantomTransactionButtonClicked();
  bool TransferArmed() const { return _transferArmedUntil > 0; }
  // Logs in with a wallet found where the game runs (the page's wallets), then shows what the login
  // buttons show.
  void LoginWith(std::shared_ptr<chain::WalletBase> wallet);
  // `wallet` ended the session itself (its account changed, it disconnected): when it is the current
  // wallet, the game forgets it, the lists empty and the login buttons come back, with `notice` said.
  // Another wallet's end changes nothing. True when it ended the current session.
  bool WalletEnded(const chain::WalletBase* wallet, const std::string& notice);
  void OnNftArrivedMessage(const NftArrivedMessage& message);
  void OnNftLoadingStartedMessage(const NftLoadingStartedMessage& message);
  void OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage& message);
  // Back to the login buttons, on the wallet page; the lists are emptied (a login loads them again).
  void OnWalletLoggedOutMessage(const WalletLoggedOutMessage& message);

  core::Task<void> RequestNfts(bool tryUseLocalCache);
  // Shows exactly one of the two Glimmet panels; true when the wallet holds a Glimmet NFT.
  bool UpdateGlimmetStatus();

  // The swap page: SwapHostUrl + "/swap/?inputCurrency=sol&outputCurrency=<mint>&inputAmount=0.1&..."
  std::string SwapPageUrl() const;

 private:
  core::Task<void> Login(bool devNetLogin, std::shared_ptr<chain::WalletBase> wallet = nullptr);
  void OpenInWallet(const std::string& url);
  void SetLoadButtons(bool interactable);
  void SetLoginButtons(bool interactable);
  void DisarmTransfer();
  double _transferArmedUntil = 0;
};

}  // namespace vantry
