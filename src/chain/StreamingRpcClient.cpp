/*
 * Keeps account subscriptions alive across reconnects, with the work split between two sides.
 * Calls from outside register a callback or waiting task under _delivery, then post the protocol
 * work. The transport's thread alone changes the subscriptions, the request maps and _open, so
 * those have no lock. Callbacks and listeners run on that thread with _delivery held, while
 * SubscribeAccount's task is resumed by a post to the main thread. A subscription passes from
 * StartSubscribe through SendSubscribe to the answer in OnReceived, which ties the node's number
 * to the handle id so that later notifications find their callback.
 */
#include "chain/StreamingRpcClient.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "chain/ClusterEndpoints.h"
#include "chain/RpcResponseParser.h"
#include "core/Log.h"

namespace vantry::chain {

// Shared by the suspended task and whoever finishes it. The result is written before the resume is
// posted, and the shared pointer lets both outlive the client.
struct StreamingRpcClient::PendingSubscribe {
  coro::coroutine_handle<> awaiting;
  RequestResult<SubscriptionHandle> result;
};

// The protocol side's record of one subscription. It stays in _subscriptions through a dropped
// connection, with subscribed and nodeId reset, and is removed only by EndSubscription.
struct StreamingRpcClient::Subscription {
  std::uint64_t id = 0;
  PublicKey account;
  Commitment commitment = Commitment::Finalized;
  bool subscribed = false;
  std::uint64_t nodeId = 0;
  std::uint64_t requestId = 0;  // the subscribe request in flight; 0: none
  // True until the node first confirms, which means a task is still waiting. A reconnect does not
  // set it again, so a later answer raises a notice but completes no task.
  bool awaitingFirstAnswer = true;
  std::string reason = "not connected yet";
  // Kept so that the result can carry the raw request; empty if nothing has been sent yet.
  std::string lastRequest;
};

namespace {

// Resumes SubscribeAccount once the transport thread (or the destructor) has filled in the result.
struct PendingAwaiter {
  std::shared_ptr<StreamingRpcClient::PendingSubscribe> pending;
  std::function<void()> start;
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> awaiting) {
    // The handle is stored before start() posts anything, because Complete may run on the
    // transport's thread at once and its resume needs the handle.
    pending->awaiting = awaiting;
    start();
  }
  RequestResult<SubscriptionHandle> await_resume() { return std::move(pending->result); }
};

// Request texts hold only fixed words, numbers and base58, so they are joined as text.
std::string SubscribeText(std::uint64_t requestId, const PublicKey& account, Commitment commitment) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(requestId) + R"(,"method":"accountSubscribe","params":[")" +
         account.ToBase58() + R"(",{"encoding":"base64","commitment":")" + std::string(CommitmentName(commitment)) +
         R"("}]})";
}

// With request id 8 and node id 42 the text ends in
// "id":8,"method":"accountUnsubscribe","params":[42]}.
std::string UnsubscribeText(std::uint64_t requestId, std::uint64_t nodeId) {
  return R"({"jsonrpc":"2.0","id":)" + std::to_string(requestId) + R"(,"method":"accountUnsubscribe","params":[)" +
         std::to_string(nodeId) + "]}";
}

// Keeps an exception from a caller's callback out of the transport's thread: it is logged, and the
// remaining listeners still get their turn.
template <class Call>
void Guarded(const char* what, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    core::Log::Error(std::string("websocket ") + what + " failed: " + e.what());
  } catch (...) {
    core::Log::Error(std::string("websocket ") + what + " failed");
  }
}

}  // namespace

StreamingRpcClient::StreamingRpcClient(std::string url, StreamingSettings settings, core::Dispatcher& mainThread)
    : StreamingRpcClient(std::move(url), settings, mainThread,
                         [](WebSocketTransport::Events events, const WebSocketSettings& websocket) {
                           return MakePlatformWebSocketTransport(std::move(events), websocket);
                         }) {}

StreamingRpcClient::StreamingRpcClient(std::string url, StreamingSettings settings, core::Dispatcher& mainThread,
                                       const TransportFactory& makeTransport)
    : _url(std::move(url)), _settings(settings), _mainThread(mainThread) {
  WebSocketTransport::Events events;
  events.opened = [this] { OnOpened(); };
  events.received = [this](std::string message) { OnReceived(message); };
  events.closed = [this](std::string reason) { OnClosed(reason); };
  _transport = makeTransport(std::move(events), _settings.websocket);
  // Posted, not called, so that even the first Connect runs on the transport's thread, like the
  // retries from OnClosed.
  _transport->Post([this] { Connect(); });
}

StreamingRpcClient::~StreamingRpcClient() {
  // Stopped before it is released: an action running now on the transport's thread may still reach the
  // transport through _transport (StartSubscribe, OnClosed and EndSubscription post and send through it),
  // so the pointer stays set until the thread has ended.
  _transport->Stop();  // nothing of the protocol side runs after this line
  std::lock_guard lock(_delivery);
  for (auto& [id, pending] : _pendingSubscribes) {
    pending->result = RequestResult<SubscriptionHandle>{};
    pending->result.reason = "the streaming client was closed before the node confirmed the subscription";
    // Captures the shared state and not the client, since the main thread may run this after the
    // client is gone.
    _mainThread.Post([pending = pending] { pending->awaiting.resume(); });
  }
  _pendingSubscribes.clear();
  _callbacks.clear();
}

// ---- the caller's side (any thread) -----------------------------------------------------------------------

core::Task<RequestResult<SubscriptionHandle>> StreamingRpcClient::SubscribeAccount(PublicKey account,
                                                                                   AccountCallback callback,
                                                                                   Commitment commitment) {
  // Handles and listeners draw from the same counter, which starts at 1, so 0 stays free as the
  // invalid handle.
  const std::uint64_t id = _nextId++;
  auto pending = std::make_shared<PendingSubscribe>();
  {
    // Both entries exist before the request is posted, so a quick answer finds the task to
    // complete and a quick notification finds its callback.
    std::lock_guard lock(_delivery);
    _callbacks[id] = std::move(callback);
    _pendingSubscribes[id] = pending;
  }
  PendingAwaiter awaiter{
      pending, [this, id, account, commitment] {
        _transport->Post([this, id, account, commitment] { StartSubscribe(id, account, commitment); });
      }};
  co_return co_await awaiter;
}

bool StreamingRpcClient::Unsubscribe(SubscriptionHandle handle) {
  {
    // Deliveries hold this lock while a callback runs, so taking it from another thread waits for
    // that callback to return. From inside a callback the recursive lock lets the call through.
    std::lock_guard lock(_delivery);
    if (_callbacks.erase(handle.id) == 0) return false;
  }
  const std::uint64_t id = handle.id;
  // The caller has ended this itself, so no notice is raised. The node is told later, on the
  // transport's thread.
  _transport->Post([this, id] { EndSubscription(id, "unsubscribed", /*notify=*/false); });
  return true;
}

StreamingRpcClient::ListenerId StreamingRpcClient::AddSubscriptionListener(SubscriptionListener listener) {
  std::lock_guard lock(_delivery);
  const ListenerId id = _nextId++;
  _subscriptionListeners[id] = std::move(listener);
  return id;
}

StreamingRpcClient::ListenerId StreamingRpcClient::AddConnectionListener(ConnectionListener listener) {
  std::lock_guard lock(_delivery);
  const ListenerId id = _nextId++;
  _connectionListeners[id] = std::move(listener);
  return id;
}

void StreamingRpcClient::RemoveListener(ListenerId id) {
  // The id is in at most one of the two maps, as both kinds of listener share one counter, so
  // erasing from both is enough.
  std::lock_guard lock(_delivery);
  _subscriptionListeners.erase(id);
  _connectionListeners.erase(id);
}

// ---- the transport thread's side ------------------------------------------------------------------------------

void StreamingRpcClient::Connect() { _transport->Open(_url); }

void StreamingRpcClient::OnOpened() {
  _open = true;
  _connected = true;
  _failedAttempts = 0;
  DeliverConnectionNotice(ConnectionNotice{ConnectionNotice::Kind::Connected, {}, 0, 0});
  // Covers subscriptions from earlier connections as well as those started while the socket was
  // closed, which StartSubscribe stored without sending.
  for (auto& [id, subscription] : _subscriptions) SendSubscribe(*subscription);
}

void StreamingRpcClient::OnClosed(const std::string& reason) {
  const bool wasOpen = _open;
  _open = false;
  _connected = false;
  // Only an attempt that never opened counts as failed; OnOpened sets the count back to 0.
  if (!wasOpen) ++_failedAttempts;
  // With the default settings, losing an open connection gives 0.5 * 2^0 = 0.5 s. A first failed
  // attempt gives 1 s, a fifth 16 s, and a sixth would give 32 s but is held to 30 s. The exponent
  // stops at 30 so that the power stays finite however long the node is away.
  const double delay =
      std::min(_settings.maxRetrySeconds, _settings.firstRetrySeconds * std::pow(2.0, std::min(_failedAttempts, 30)));
  // The node forgets a connection's subscriptions with it; each is made again on the next connection.
  _byNodeId.clear();
  // Answers to these requests cannot arrive on another connection. Request ids keep counting up
  // across connections, so an old id is not used again.
  _subscribeRequests.clear();
  _abandonedRequests.clear();
  std::vector<SubscriptionState> lost;
  for (auto& [id, subscription] : _subscriptions) {
    subscription->requestId = 0;
    subscription->reason = "connection closed: " + reason;
    // A subscription that was not confirmed has nothing to lose, so it gets the new reason but no
    // notice.
    if (!subscription->subscribed) continue;
    subscription->subscribed = false;
    subscription->nodeId = 0;
    // The states are copied here and delivered after the loop, so listeners hear of the closed
    // connection first and then of each lost subscription.
    lost.push_back(StateOf(*subscription));
  }
  DeliverConnectionNotice(ConnectionNotice{ConnectionNotice::Kind::Closed, reason, delay, _failedAttempts});
  for (const SubscriptionState& state : lost) DeliverSubscriptionNotice(state);
  _transport->Post([this] { Connect(); }, delay);
}

void StreamingRpcClient::StartSubscribe(std::uint64_t id, PublicKey account, Commitment commitment) {
  auto subscription = std::make_unique<Subscription>();
  subscription->id = id;
  subscription->account = account;
  subscription->commitment = commitment;
  // When the socket is closed the record is only stored, and OnOpened sends the request. Both run
  // on the same thread, so the subscription cannot fall between the two.
  if (_open) SendSubscribe(*subscription);
  _subscriptions[id] = std::move(subscription);
  // The time runs from here, not from the sending, so it includes waiting for a connection. The
  // check is not cancelled by an answer; CheckTimeout then finds nothing to do.
  _transport->Post([this, id] { CheckTimeout(id); }, _settings.subscribeTimeoutSeconds);
}

void StreamingRpcClient::SendSubscribe(Subscription& subscription) {
  const std::uint64_t requestId = _nextRequestId++;
  subscription.requestId = requestId;
  subscription.lastRequest = SubscribeText(requestId, subscription.account, subscription.commitment);
  // Recorded before sending, so that OnReceived can match the answer to the handle id.
  _subscribeRequests[requestId] = subscription.id;
  _transport->Send(subscription.lastRequest);
}

void StreamingRpcClient::SendUnsubscribe(std::uint64_t nodeSubscriptionId) {
  // Nothing is sent on a closed connection, since the node has dropped its subscriptions with it.
  // The request id is not recorded, so OnReceived finds no match for the answer and drops it.
  if (_open) _transport->Send(UnsubscribeText(_nextRequestId++, nodeSubscriptionId));
}

void StreamingRpcClient::OnReceived(const std::string& message) {
  StreamingMessage m = RpcResponseParser::Streaming(message);
  switch (m.kind) {
    case StreamingMessage::Kind::AccountNotification: {
      auto node = _byNodeId.find(m.subscription);
      if (node == _byNodeId.end()) return;  // for a subscription that has just ended
      auto it = _subscriptions.find(node->second);
      if (it != _subscriptions.end()) DeliverNotification(it->first, StateOf(*it->second), m.notification);
      return;
    }
    case StreamingMessage::Kind::Answer:
    case StreamingMessage::Kind::Error:
    case StreamingMessage::Kind::Other: break;
    case StreamingMessage::Kind::Malformed:
      core::Log::Warning("websocket " + ClusterEndpoints::Redacted(_url) + ": ignoring a message: " + m.reason);
      return;
  }
  auto request = _subscribeRequests.find(m.id);
  if (request == _subscribeRequests.end()) {
    // An answer to an unsubscribe, or to a subscribe whose subscription ended while it was in flight.
    if (_abandonedRequests.erase(m.id) && m.kind == StreamingMessage::Kind::Answer) SendUnsubscribe(m.number);
    return;
  }
  const std::uint64_t id = request->second;
  _subscribeRequests.erase(request);
  auto it = _subscriptions.find(id);
  if (it == _subscriptions.end()) return;
  Subscription& subscription = *it->second;
  // The request is answered. Left set, the id would make EndSubscription file it as abandoned and
  // wait for a second answer.
  subscription.requestId = 0;
  RequestResult<SubscriptionHandle> result;
  result.rawRequest = subscription.lastRequest;
  result.rawResponse = message;
  if (m.kind != StreamingMessage::Kind::Answer || m.flag) {
    result.errorCode =
        m.kind == StreamingMessage::Kind::Error ? std::optional<std::int64_t>(m.errorCode) : std::nullopt;
    result.errorMessage = m.errorMessage;
    result.reason = m.kind == StreamingMessage::Kind::Error
                        ? "node error " + std::to_string(m.errorCode) + ": " + m.errorMessage
                        : "unexpected answer to accountSubscribe";
    // Copied first, because the result is moved into Complete and EndSubscription still needs the
    // text.
    const std::string reason = result.reason;
    // On a refusal after a reconnect no task is waiting, and the notice from EndSubscription is
    // the only report.
    if (subscription.awaitingFirstAnswer) Complete(id, std::move(result));
    EndSubscription(id, reason, /*notify=*/true);
    return;
  }
  subscription.subscribed = true;
  subscription.nodeId = m.number;
  subscription.reason.clear();
  _byNodeId[m.number] = id;
  // After a reconnect this is false: the handle stays the same and only the node's number has
  // changed.
  if (subscription.awaitingFirstAnswer) {
    subscription.awaitingFirstAnswer = false;
    result.success = true;
    result.result = SubscriptionHandle{id};
    Complete(id, std::move(result));
  }
  DeliverSubscriptionNotice(StateOf(subscription));
}

void StreamingRpcClient::CheckTimeout(std::uint64_t id) {
  auto it = _subscriptions.find(id);
  // Does nothing once the node has confirmed or the subscription has ended, so a confirmed one is
  // not timed out, even if it is waiting to be subscribed again.
  if (it == _subscriptions.end() || !it->second->awaitingFirstAnswer) return;
  RequestResult<SubscriptionHandle> result;
  result.rawRequest = it->second->lastRequest;
  result.reason = "the node did not confirm the subscription within " +
                  std::to_string(_settings.subscribeTimeoutSeconds) + " s (" + it->second->reason + ")";
  const std::string reason = result.reason;
  Complete(id, std::move(result));
  EndSubscription(id, reason, /*notify=*/true);
}

void StreamingRpcClient::EndSubscription(std::uint64_t id, const std::string& reason, bool notify) {
  auto it = _subscriptions.find(id);
  if (it == _subscriptions.end()) return;
  Subscription& subscription = *it->second;
  // A request still in flight may yet be confirmed. Moving its id to _abandonedRequests lets
  // OnReceived cancel that subscription when the answer comes.
  if (subscription.requestId != 0) {
    _subscribeRequests.erase(subscription.requestId);
    _abandonedRequests.insert(subscription.requestId);
  }
  if (subscription.subscribed) {
    SendUnsubscribe(subscription.nodeId);
    _byNodeId.erase(subscription.nodeId);
  }
  subscription.subscribed = false;
  subscription.nodeId = 0;
  subscription.reason = reason;
  // Taken before the erase, which destroys the record that subscription refers to.
  const SubscriptionState state = StateOf(subscription);
  _subscriptions.erase(it);
  {
    std::lock_guard lock(_delivery);
    // Unsubscribe has already removed the callback; after a refusal or a timeout it is removed
    // here.
    _callbacks.erase(id);
  }
  if (notify) DeliverSubscriptionNotice(state);
}

void StreamingRpcClient::Complete(std::uint64_t id, RequestResult<SubscriptionHandle> result) {
  std::shared_ptr<PendingSubscribe> pending;
  {
    std::lock_guard lock(_delivery);
    auto it = _pendingSubscribes.find(id);
    if (it == _pendingSubscribes.end()) return;
    // Taking the entry out under the lock is what makes completion happen once: a second call
    // finds no entry and returns.
    pending = std::move(it->second);
    _pendingSubscribes.erase(it);
  }
  pending->result = std::move(result);
  _mainThread.Post([pending] { pending->awaiting.resume(); });
}

SubscriptionState StreamingRpcClient::StateOf(const Subscription& subscription) const {
  return SubscriptionState{SubscriptionHandle{subscription.id}, subscription.account, subscription.subscribed,
                           subscription.nodeId, subscription.reason};
}

// ---- delivery ---------------------------------------------------------------------------------------------------

void StreamingRpcClient::DeliverNotification(std::uint64_t id, const SubscriptionState& state,
                                             const AccountInfoResponse& value) {
  // Held during the call, not just the lookup, so that Unsubscribe can wait for a running
  // callback.
  std::lock_guard lock(_delivery);
  auto it = _callbacks.find(id);
  if (it == _callbacks.end()) return;
  const AccountCallback callback = it->second;  // a copy: the callback may unsubscribe itself
  Guarded("notification callback", [&] { callback(state, value); });
}

void StreamingRpcClient::DeliverSubscriptionNotice(const SubscriptionState& state) {
  std::lock_guard lock(_delivery);
  // Iterates over a copy, since a listener may add or remove listeners. One added during the round
  // first hears the next notice.
  const auto listeners = _subscriptionListeners;
  for (const auto& entry : listeners) {
    const auto& listener = entry.second;  // not a structured binding: clang 14 cannot capture those
    // Checked again before each call, so a listener removed by an earlier one in the same round is
    // skipped.
    if (_subscriptionListeners.count(entry.first)) Guarded("subscription listener", [&] { listener(state); });
  }
}

void StreamingRpcClient::DeliverConnectionNotice(const ConnectionNotice& notice) {
  std::lock_guard lock(_delivery);
  const auto listeners = _connectionListeners;
  for (const auto& entry : listeners) {
    const auto& listener = entry.second;
    if (_connectionListeners.count(entry.first)) Guarded("connection listener", [&] { listener(notice); });
  }
}

}  // namespace vantry::chain
