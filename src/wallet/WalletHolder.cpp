/*
 * Wires the wallet panel's button and lamp, and keeps one account subscription in step with
 * whoever is logged in. Start adds the listeners and makes the first subscription; each later
 * enabling runs WatchWalletAccount again, which replaces the subscription only when the current
 * key differs from _watchedKey. That key is set before the request goes out and _watched after it
 * succeeds, so a run that finishes late can tell whether its account is still wanted.
 */
#include "wallet/WalletHolder.h"

#include "chain/StreamingRpcClient.h"
#include "chain/WalletBase.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

void WalletHolder::Start() {
  if (subscriptionImage) img = subscriptionImage->Object().GetComponent<engine::Image>();
  if (wallet) wallet->SetActive(false);
  if (toggleWallet_btn)
    toggleWallet_btn->AddListener([this] {
      if (wallet) wallet->SetActive(!wallet->ActiveSelf());
    });
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->AddHandler(Handler<WalletLoggedOutMessage>::Bind(this, &WalletHolder::OnWalletLoggedOutMessage));
  // From here on OnEnable may watch. An enabling before Start must not, because the lamp's
  // listeners do not exist yet and Start makes the first watch itself.
  _started = true;
  if (!streaming) return;
  _subscriptionListener = streaming->AddSubscriptionListener(
      [this](const chain::SubscriptionState& s) { CheckSubscription(s.subscribed); });
  // Other connection notices are ignored: a connection alone does not turn the lamp green, only a
  // subscription state does.
  _connectionListener = streaming->AddConnectionListener([this](const chain::ConnectionNotice& notice) {
    if (notice.kind == chain::ConnectionNotice::Kind::Closed) CheckSubscription(false);
  });
  core::StartDetached(WatchWalletAccount());
}

void WalletHolder::OnWalletLoggedOutMessage(const WalletLoggedOutMessage& /*message*/) {
  if (wallet) wallet->SetActive(false);
}

void WalletHolder::OnEnable() {
  if (_started && streaming) core::StartDetached(WatchWalletAccount());
}

void WalletHolder::OnDestroy() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RemoveHandler(Handler<WalletLoggedOutMessage>::Bind(this, &WalletHolder::OnWalletLoggedOutMessage));
  if (!streaming) return;
  // The id is still 0 when Start never registered the listener, for instance when the object is
  // destroyed before it started.
  if (_subscriptionListener) streaming->RemoveListener(_subscriptionListener);
  if (_connectionListener) streaming->RemoveListener(_connectionListener);
}

void WalletHolder::CheckSubscription(bool isSubscribed) {
  // The holder may be gone by the time the main thread runs these.
  std::weak_ptr<void> life = LifeToken();
  auto& dispatcher = core::MainLoop::Main().GetDispatcher();
  dispatcher.Post([this, life, isSubscribed] {
    if (!life.expired() && img) img->color = isSubscribed ? engine::Color{0, 1, 0, 1} : engine::Color{1, 0, 0, 1};
  });
  dispatcher.Post([this, life, isSubscribed] {
    if (!life.expired() && subscription_txt) subscription_txt->text = isSubscribed ? "Subscribed" : "Not Subscribed";
  });
}

core::Task<void> WalletHolder::WatchWalletAccount() {
  auto holder = ServiceFactory::Instance().Resolve<WalletHolderService>(true);
  if (!holder || !holder->BaseWallet || !holder->BaseWallet->Account()) co_return;
  chain::PublicKey key = holder->BaseWallet->Account()->PublicKey;
  // A log out leaves the key and the subscription in place, so the same account logging in again
  // stops here and keeps what it has. An empty _watchedKey never equals a key.
  if (_watchedKey == key) co_return;
  // Another account since the last time: the old one is no longer the player's.
  if (_watched.Valid()) streaming->Unsubscribe(_watched);
  // Cleared before the wait below: should the account change again meanwhile, that run finds no
  // valid handle and does not unsubscribe the old one twice.
  _watched = {};
  _watchedKey = key;
  // On the client's thread: hand the change to the main thread before touching the router.
  auto changed = [](const chain::SubscriptionState&, const chain::AccountInfoResponse&) {
    core::MainLoop::Main().GetDispatcher().Post([] {
      if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
        router->RaiseMessage(SolBalanceChangedMessage{});
    });
  };
  auto subscribing = streaming->SubscribeAccount(key, changed, chain::Commitment::Confirmed);
  // Taken before the wait, since the holder may be destroyed during it; no member may be read
  // afterwards until this has been tested.
  const std::weak_ptr<void> life = LifeToken();
  auto subscribed = co_await subscribing;
  if (!subscribed) {
    core::Log::Warning("The wallet's account is not watched: " + subscribed.reason);
    // Forgetting the key lets the next enabling try again. If another run has claimed a different
    // key by now, that claim is left alone.
    if (!life.expired() && _watchedKey == key) _watchedKey.reset();
    co_return;
  }
  if (life.expired()) co_return;
  if (_watchedKey == key)
    _watched = *subscribed.result;
  else
    streaming->Unsubscribe(*subscribed.result);  // the player moved on while it was made
}

}  // namespace vantry
