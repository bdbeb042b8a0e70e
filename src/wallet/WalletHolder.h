#pragma once
// WalletHolder: the wallet panel's toggle button and its websocket lamp — green "Subscribed" while the
// node's websocket holds the wallet's account subscription, red "Not Subscribed" once a subscription is
// refused or lost or the connection closes. When it starts with a wallet logged in it subscribes to the
// wallet's account, and each change of the account raises SolBalanceChangedMessage; shown again after a
// log out and a new login, it watches the new account instead. A log out closes the panel.
//
// Threads: the websocket's notices arrive on the client's own thread; CheckSubscription only queues the
// lamp's two changes on the main-thread dispatcher, in order. Everything else runs on the main thread.

#include <cstdint>
#include <memory>
#include <optional>

#include "chain/PublicKey.h"
#include "chain/StreamingRpcClient.h"
#include "core/Task.h"
#include "engine/Component.h"

namespace vantry {

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

struct WalletLoggedOutMessage;

class WalletHolder : public engine::Component {
 public:
  // Editor-set.
  engine::Button* toggleWallet_btn = nullptr;
  engine::Button* subscriptionImage = nullptr;  // a button used as the lamp
  engine::Text* subscription_txt = nullptr;
  engine::GameObject* wallet = nullptr;  // the wallet panel
  // The node's websocket client; none: the lamp stays as it is. Set by the scene.
  std::shared_ptr<chain::StreamingRpcClient> streaming;

  // The lamp's image, taken from subscriptionImage at start.
  engine::Image* img = nullptr;

  void Start() override;
  // After the first start: watches the account of whoever is logged in now.
  void OnEnable() override;
  // Removes the listeners, so no notice reaches a freed holder.
  void OnDestroy() override;
  void OnWalletLoggedOutMessage(const WalletLoggedOutMessage& message);
  // Any thread: queues the lamp colour and the label on the main thread.
  void CheckSubscription(bool isSubscribed);

 private:
  core::Task<void> WatchWalletAccount();
  bool _started = false;
  std::optional<chain::PublicKey> _watchedKey;
  chain::SubscriptionHandle _watched;
  std::uint64_t _subscriptionListener = 0;
  std::uint64_t _connectionListener = 0;
};

}  // namespace vantry
