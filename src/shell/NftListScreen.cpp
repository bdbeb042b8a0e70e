/*
 * Turns button presses and service messages into changes of the login, wallet and NFT list panels.
 * Start binds both kinds of input; a login runs as a detached task that, once it succeeds, swaps
 * the panels and goes straight on to request the wallet's NFTs. Those NFTs are not the result of
 * the request: they reach the two lists through the arrived message, while the started message
 * empties the lists and the finished one updates their content. Update polls the loading flag
 * every frame and so decides the state of the reload and log out buttons.
 */
#include "shell/NftListScreen.h"

#include "chain/UrlQuery.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "shell/NftItemListView.h"
#include "shell/PagedView.h"
#include "shell/TabBarComponent.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

namespace {

// Panels are editor-set and may be left unset, so a null one is skipped here and callers need no
// check of their own.
void Show(engine::GameObject* object, bool shown) {
  if (object) object->SetActive(shown);
}

void Connect(engine::Button* button, std::function<void()> handler) {
  if (button) button->AddListener(std::move(handler));
}

}  // namespace

void NftListScreen::Start() {
  Connect(PhantomLoginButton, [this] { OnPhantomButtonClicked(); });
  Connect(DevnetInGameWalletButton, [this] { OnDevnetInGameWalletButtonClicked(); });
  Connect(GetNFtsDataButton, [this] { OnGetNftButtonClicked(); });
  Connect(GetNFtsNotCachedButton, [this] { OnNFtsNotCachedButtonClicked(); });
  Connect(GetGlimmetButton, [this] { OnGetGlimmetButtonClicked(); });
  Connect(GetVantryTokenButton, [this] { OnGetVantryTokenButtonClicked(); });
  Connect(PhantomTransactionButton, [this] { OnPhantomTransactionButtonClicked(); });
  // Handlers are bound before the panels are set below. Without a router the buttons still work,
  // but no arriving NFT or log out reaches this screen.
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) {
    router->AddHandler(Handler<NftArrivedMessage>::Bind(this, &NftListScreen::OnNftArrivedMessage));
    router->AddHandler(Handler<NftLoadingStartedMessage>::Bind(this, &NftListScreen::OnNftLoadingStartedMessage));
    router->AddHandler(Handler<NftLoadingFinishedMessage>::Bind(this, &NftListScreen::OnNftLoadingFinishedMessage));
    router->AddHandler(Handler<WalletLoggedOutMessage>::Bind(this, &NftListScreen::OnWalletLoggedOutMessage));
  }
  // Sets the logged-out state explicitly, whatever active flags the scene was saved with.
  Show(ConnectedRoot, false);
  Show(TabBarRoot, false);
  Show(NotConnectedRoot, true);
  UpdateGlimmetStatus();
}

void NftListScreen::Update() {
  // Ends an unanswered first tap. With ConfirmSeconds at 4, a tap at 10.0 arms until 14.0, and the
  // first frame later than that puts the normal caption back. The time is unscaled, so a paused
  // game does not hold the button armed.
  if (_transferArmedUntil > 0 && engine::Time::UnscaledNow() > _transferArmedUntil) DisarmTransfer();
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  if (!nfts) return;
  // Polled rather than driven by messages: the finished handler does not turn the buttons back on,
  // this line does once the flag drops. With no service the method has already returned, and
  // buttons and spinner keep their last state.
  SetLoadButtons(!nfts->IsLoadingTokenAccounts);
  Show(LoadingSpinner, nfts->IsLoadingTokenAccounts);
}

void NftListScreen::SetLoadButtons(bool interactable) {
  if (GetNFtsDataButton) GetNFtsDataButton->interactable = interactable;
  if (GetNFtsNotCachedButton) GetNFtsNotCachedButton->interactable = interactable;
  if (LogOutButton) LogOutButton->interactable = interactable;
}

void NftListScreen::OnWalletLoggedOutMessage(const WalletLoggedOutMessage& /*message*/) {
  // A first tap made in this session must not count as the confirmation in the next one, which may
  // be another wallet's.
  DisarmTransfer();
  // The service's own list goes together with the views, so that no NFT of the old wallet is left
  // in either.
  if (auto nfts = ServiceFactory::Instance().Resolve<NftService>(true)) nfts->MetaPlexNFts.clear();
  if (NftItemListView) NftItemListView->Clear();
  if (GlimmetNftItemListView) GlimmetNftItemListView->Clear();
  if (WalletPubKeyText) WalletPubKeyText->text.clear();
  Show(ConnectedRoot, false);
  Show(TabBarRoot, false);
  Show(NotConnectedRoot, true);
  if (auto tabs = ServiceFactory::Instance().Resolve<TabBarComponent>(true); tabs && tabs->PagedView)
    tabs->PagedView->ChangePage(WalletPage);
}

void NftListScreen::OnPhantomButtonClicked() { core::StartDetached(Login(false)); }
void NftListScreen::OnDevnetInGameWalletButtonClicked() { core::StartDetached(Login(true)); }

void NftListScreen::SetLoginButtons(bool interactable) {
  if (PhantomLoginButton) PhantomLoginButton->interactable = interactable;
  if (DevnetInGameWalletButton) DevnetInGameWalletButton->interactable = interactable;
}

void NftListScreen::LoginWith(std::shared_ptr<chain::WalletBase> wallet) {
  core::StartDetached(Login(false, std::move(wallet)));
}

// The wallet is only compared by address and never dereferenced here. A null wallet or one that is
// not the current one returns false before anything is changed or said.
bool NftListScreen::WalletEnded(const chain::WalletBase* wallet, const std::string& notice) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  if (!holder || !wallet || holder->BaseWallet != wallet) return false;
  holder->EndSession();  // the login screen comes back with its message
  core::Log::Warning(notice);
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RaiseMessage(ShowBlimpMessage(notice));
  return true;
}

core::Task<void> NftListScreen::Login(bool devNetLogin, std::shared_ptr<chain::WalletBase> wallet) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  if (!holder) co_return;
  SetLoginButtons(false);
  // A wallet passed in takes precedence, and devNetLogin is then ignored; LoginWith passes false
  // merely to fill the argument.
  auto logging = wallet ? holder->LoginWith(std::move(wallet)) : holder->Login(devNetLogin);
  auto account = co_await logging;
  // Turned on again before the result is looked at, so that success and failure both pass through
  // here. An early return above this line would leave the login buttons off.
  SetLoginButtons(true);
  // The screen stays as it was; the error line is also the player's notice.
  if (!account) {
    core::Log::Error("Login failed: " + account.Error());
    co_return;
  }
  if (WalletPubKeyText) WalletPubKeyText->text = account->PublicKey.ToBase58();
  Show(ConnectedRoot, true);
  Show(NotConnectedRoot, false);
  Show(TabBarRoot, true);
  // Runs after the panels are switched, so the player sees the connected screen while the NFTs are
  // still being fetched.
  co_await RequestNfts(true);
}

void NftListScreen::OnGetNftButtonClicked() { core::StartDetached(RequestNfts(true)); }
void NftListScreen::OnNFtsNotCachedButtonClicked() { core::StartDetached(RequestNfts(false)); }

core::Task<void> NftListScreen::RequestNfts(bool tryUseLocalCache) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  auto nfts = ServiceFactory::Instance().Resolve<NftService>();
  std::string key;
  // Without a public key there is nothing to ask for, and the request ends silently.
  if (!holder || !nfts || !holder->TryGetPhantomPublicKey(key)) co_return;
  co_await nfts->RequestNftsFromPublicKey(key, tryUseLocalCache);
}

void NftListScreen::OnGetGlimmetButtonClicked() { OpenInWallet(GlimmetPageUrl); }
void NftListScreen::OnGetVantryTokenButtonClicked() {
  if (GameTokenMint.empty()) {
    if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
      router->RaiseMessage(ShowBlimpMessage("There is no game token on this cluster (token-mint)."));
    return;
  }
  OpenInWallet(SwapPageUrl());
}

std::string NftListScreen::SwapPageUrl() const {
  std::vector<std::pair<std::string, std::string>> fields = {{"inputCurrency", "sol"},
                                                             {"outputCurrency", GameTokenMint},
                                                             {"inputAmount", "0.1"},
                                                             {"outputAmount", "0.9"},
                                                             {"fixed", "in"}};
  // The path brings its own leading slash, so a SwapHostUrl ending in one would give "//swap/".
  // The mint goes through UrlQuery with the other fields instead of being joined on by hand.
  return SwapHostUrl + "/swap/?" + chain::UrlQuery::Build(fields);
}

void NftListScreen::OpenInWallet(const std::string& url) {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>();
  // With no deeplink wallet the press does nothing; a page that fails to open is only logged.
  if (!holder || !holder->DeeplinkWallet) return;
  if (auto opened = holder->DeeplinkWallet->OpenInWalletBrowser(url); !opened)
    core::Log::Warning("Could not open " + url + " in the wallet: " + opened.Error());
}

void NftListScreen::OnPhantomTransactionButtonClicked() {
  // Zero in _transferArmedUntil means not armed. A first tap stores the deadline and returns
  // without sending; Update or a log out sets it back to zero.
  if (!TransferArmed()) {
    _transferArmedUntil = engine::Time::UnscaledNow() + ConfirmSeconds;
    if (PhantomTransactionCaption) PhantomTransactionCaption->text = ConfirmTransferLabel;
    return;
  }
  // Disarmed before sending, so a quick third tap starts a new confirmation instead of sending a
  // second time.
  DisarmTransfer();
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>();
  if (transactions) transactions->TransferSolanaToPubkey(transactions->EditorExampleWalletPublicKey);
}

void NftListScreen::DisarmTransfer() {
  _transferArmedUntil = 0;
  if (PhantomTransactionCaption) PhantomTransactionCaption->text = TransferLabel;
}

void NftListScreen::OnNftArrivedMessage(const NftArrivedMessage& message) {
  // Both lists are handed every NFT; this handler does not sort them.
  if (NftItemListView) NftItemListView->InstantiateListNftItem(message.NewNFt);
  if (GlimmetNftItemListView) GlimmetNftItemListView->InstantiateListNftItem(message.NewNFt);
  // Asked again at each arrival, since any one of them can change which Glimmet panel is right.
  UpdateGlimmetStatus();
}

void NftListScreen::OnNftLoadingStartedMessage(const NftLoadingStartedMessage& /*message*/) {
  // Emptied first so that a reload does not add its cards to those of the previous load.
  if (NftItemListView) NftItemListView->Clear();
  if (GlimmetNftItemListView) GlimmetNftItemListView->Clear();
  // Takes effect at once instead of waiting for the next Update.
  SetLoadButtons(false);
}

void NftListScreen::OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage& /*message*/) {
  if (NftItemListView) NftItemListView->UpdateContent();
  if (GlimmetNftItemListView) GlimmetNftItemListView->UpdateContent();
}

bool NftListScreen::UpdateGlimmetStatus() {
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  // A missing service counts as not owning one, so one of the two panels is shown even then.
  bool owned = nfts && nfts->OwnsNftOfMintAuthority(NftService::GlimmetNftMintAuthority);
  Show(YouOwnAGlimmetRoot, owned);
  Show(YouDontOwnAGlimmetRoot, !owned);
  return owned;
}

}  // namespace vantry
