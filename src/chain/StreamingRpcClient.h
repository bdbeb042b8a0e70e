#pragma once
// StreamingRpcClient: account subscriptions over a node's websocket (accountSubscribe /
// accountUnsubscribe), with connection notices. It connects when constructed, and after a drop it
// reconnects with a growing pause (0.5 s doubling up to 30 s by default) and subscribes every live
// subscription again, raising the notices on the way.
//
// Threads: notifications, subscription notices and connection notices are called on the client's own
// thread (its websocket transport's), never on the main thread. Whoever touches scene objects from them
// hands the work to core::MainLoop::Main().GetDispatcher(). SubscribeAccount's task resumes on the main
// thread (through the dispatcher given at construction). The other operations may be called from any
// thread, including from inside a callback.
//
// Guarantees: after Unsubscribe or RemoveListener returns, that callback is not running and is never
// called again; after the destructor returns no callback runs and no thread of the client is left.
// @warning Never destroy the client from inside one of its callbacks (its thread would join itself), and
// never make a callback wait for the main thread: Unsubscribe on the main thread waits for a running
// callback to return.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "chain/Commitment.h"
#include "chain/PublicKey.h"
#include "chain/RequestResult.h"
#include "chain/RpcRecords.h"
#include "chain/WebSocketTransport.h"
#include "core/Dispatcher.h"
#include "core/MainLoop.h"
#include "core/Task.h"

namespace vantry::chain {

// Names one subscription of one client, from subscribing until it is unsubscribed; it survives
// reconnects (the node's own subscription number changes, this does not).
struct SubscriptionHandle {
  std::uint64_t id = 0;
  bool Valid() const { return id != 0; }
  friend bool operator==(const SubscriptionHandle&, const SubscriptionHandle&) = default;
};

// Where one subscription stands, as the subscription notices and notifications report it.
struct SubscriptionState {
  SubscriptionHandle handle;
  PublicKey account;
  // True while the node has confirmed the subscription on the current connection.
  bool subscribed = false;
  // The node's number for the subscription on the current connection; 0 while not subscribed.
  std::uint64_t nodeSubscriptionId = 0;
  // Why the subscription is not (or no longer) in place; empty while subscribed.
  std::string reason;
};

// A change of the websocket connection.
struct ConnectionNotice {
  enum class Kind { Connected, Closed };
  Kind kind = Kind::Closed;
  // Closed: what ended the connection or the attempt.
  std::string reason;
  // Closed: seconds until the next attempt, and how many attempts in a row have failed so far.
  double retryInSeconds = 0;
  int failedAttempts = 0;
};

struct StreamingSettings {
  // The pause before the first reconnect attempt, doubled after each failed one up to the maximum.
  double firstRetrySeconds = 0.5;
  double maxRetrySeconds = 30;
  // How long SubscribeAccount waits for the node to confirm before it fails.
  double subscribeTimeoutSeconds = 10;
  WebSocketSettings websocket;
};

class StreamingRpcClient {
 public:
  // Called once per notification, in arrival order, with the value in getAccountInfo's shape.
  using AccountCallback = std::function<void(const SubscriptionState&, const AccountInfoResponse&)>;
  using SubscriptionListener = std::function<void(const SubscriptionState&)>;
  using ConnectionListener = std::function<void(const ConnectionNotice&)>;
  using TransportFactory =
      std::function<std::unique_ptr<WebSocketTransport>(WebSocketTransport::Events, const WebSocketSettings&)>;
  using ListenerId = std::uint64_t;

  // `url`: the node's websocket address (ws:// or wss://). `mainThread` resumes SubscribeAccount's task.
  explicit StreamingRpcClient(std::string url, StreamingSettings settings = {},
                              core::Dispatcher& mainThread = core::MainLoop::Main().GetDispatcher());
  // The same over another transport (a browser build's, a test's).
  StreamingRpcClient(std::string url, StreamingSettings settings, core::Dispatcher& mainThread,
                     const TransportFactory& makeTransport);
  ~StreamingRpcClient();
  StreamingRpcClient(const StreamingRpcClient&) = delete;
  StreamingRpcClient& operator=(const StreamingRpcClient&) = delete;

  const std::string& NodeAddress() const { return _url; }
  // Whether the websocket is open now (any thread; it may change at once).
  bool IsConnected() const { return _connected; }

  // Subscribes to changes of `account` with base64 data. Yields the handle once the node has confirmed
  // the subscription; fails (leaving nothing subscribed) when the node refuses it or does not confirm
  // within the settings' timeout. The subscription then lives until Unsubscribe or the client's end.
  // Main thread only (the task resumes there).
  core::Task<RequestResult<SubscriptionHandle>> SubscribeAccount(PublicKey account, AccountCallback callback,
                                                                 Commitment commitment = Commitment::Finalized);
  // Ends a subscription; false when the handle names none. Any thread.
  bool Unsubscribe(SubscriptionHandle handle);

  // A subscription was confirmed (subscribed) or lost or refused (not subscribed). Any thread.
  ListenerId AddSubscriptionListener(SubscriptionListener listener);
  // The connection opened or closed. Any thread.
  ListenerId AddConnectionListener(ConnectionListener listener);
  void RemoveListener(ListenerId id);

  // What SubscribeAccount's task waits on; private to the source file.
  struct PendingSubscribe;

 private:
  struct Subscription;

  // The transport thread's side: every function below runs there only.
  void Connect();
  void OnOpened();
  void OnReceived(const std::string& message);
  void OnClosed(const std::string& reason);
  void StartSubscribe(std::uint64_t id, PublicKey account, Commitment commitment);
  void SendSubscribe(Subscription& subscription);
  void SendUnsubscribe(std::uint64_t nodeSubscriptionId);
  // Forgets a subscription (telling the node when it holds one); `notify`: raise a subscription notice.
  void EndSubscription(std::uint64_t id, const std::string& reason, bool notify);
  // Hands SubscribeAccount's result to its task, on the main thread (once).
  void Complete(std::uint64_t id, RequestResult<SubscriptionHandle> result);
  void CheckTimeout(std::uint64_t id);

  // Delivery to callers, under the delivery lock and only while the callback is still registered.
  void DeliverNotification(std::uint64_t id, const SubscriptionState& state, const AccountInfoResponse& value);
  void DeliverSubscriptionNotice(const SubscriptionState& state);
  void DeliverConnectionNotice(const ConnectionNotice& notice);

  SubscriptionState StateOf(const Subscription& subscription) const;

  std::string _url;
  StreamingSettings _settings;
  core::Dispatcher& _mainThread;
  std::atomic<bool> _connected{false};
  std::atomic<std::uint64_t> _nextId{1};

  // Callbacks registered by callers. The recursive lock lets a callback unsubscribe or remove listeners.
  std::recursive_mutex _delivery;
  std::map<std::uint64_t, AccountCallback> _callbacks;
  std::map<ListenerId, SubscriptionListener> _subscriptionListeners;
  std::map<ListenerId, ConnectionListener> _connectionListeners;
  std::map<std::uint64_t, std::shared_ptr<PendingSubscribe>> _pendingSubscribes;  // tasks still waiting

  // Protocol state: the transport thread only.
  std::map<std::uint64_t, std::unique_ptr<Subscription>> _subscriptions;  // by handle id
  std::map<std::uint64_t, std::uint64_t> _byNodeId;                       // node subscription id -> handle id
  std::map<std::uint64_t, std::uint64_t> _subscribeRequests;              // request id -> handle id
  std::set<std::uint64_t> _abandonedRequests;  // subscribe requests whose subscription ended meanwhile
  std::uint64_t _nextRequestId = 1;
  bool _open = false;
  int _failedAttempts = 0;

  std::unique_ptr<WebSocketTransport> _transport;  // stopped first in the destructor, released last
};

}  // namespace vantry::chain
