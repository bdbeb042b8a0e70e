// The streaming client against the dev node's websocket: notifications, reconnecting after the node
// drops the socket, back-off while refused, and clean ends; and its end while an action of its own is
// running on the transport's thread, over a stand-in transport that makes that moment certain.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "RpcTestSupport.h"
#include "chain/StreamingRpcClient.h"
#include "chain/SystemProgram.h"

namespace vantry::chain {
namespace {

// Everything the client reported, gathered from its thread. What is gathered lives as long as the
// client's callbacks do (they share it), whichever of recorder and client goes first.
class Recorder {
 public:
  // The listeners capture a copy of the shared pointer and not this, so a late report still has a
  // live place to go after the recorder is gone.
  explicit Recorder(StreamingRpcClient& client) {
    auto gathered = _gathered;
    client.AddSubscriptionListener([gathered](const SubscriptionState& s) { gathered->Add(gathered->states, s); });
    client.AddConnectionListener([gathered](const ConnectionNotice& n) { gathered->Add(gathered->notices, n); });
  }
  // Keeps the value and drops the subscription it came from, so a recorder whose callback serves
  // several subscriptions cannot tell their values apart.
  StreamingRpcClient::AccountCallback Callback() {
    auto gathered = _gathered;
    return [gathered](const SubscriptionState&, const AccountInfoResponse& value) {
      gathered->Add(gathered->values, value);
    };
  }
  // These three return snapshots: a copy does not grow while a test walks it, and a later call may
  // return more.
  std::vector<SubscriptionState> States() { return _gathered->Copy(_gathered->states); }
  std::vector<ConnectionNotice> Notices() { return _gathered->Copy(_gathered->notices); }
  std::vector<AccountInfoResponse> Values() { return _gathered->Copy(_gathered->values); }

  // Whether a notification with these lamports arrived.
  bool HasLamports(std::uint64_t lamports) {
    for (const auto& v : Values()) {
      // A notification for a missing account has no value and is passed over here.
      if (v.value && v.value->lamports == lamports) return true;
    }
    return false;
  }
  std::size_t CountNotices(ConnectionNotice::Kind kind) {
    std::size_t n = 0;
    for (const auto& notice : Notices()) n += notice.kind == kind;
    return n;
  }
  // Counts reports, not the present state: after a reconnect there are two with subscribed true,
  // although one subscription is active.
  std::size_t CountStates(bool subscribed) {
    std::size_t n = 0;
    for (const auto& s : States()) n += s.subscribed == subscribed;
    return n;
  }

 private:
  // One mutex guards all three lists. Add and Copy take the list as a reference to a member of
  // this same object, so the lock they hold is the right one.
  struct Gathered {
    template <class T>
    void Add(std::vector<T>& list, const T& item) {
      std::lock_guard lock(mutex);
      list.push_back(item);
    }
    template <class T>
    std::vector<T> Copy(const std::vector<T>& list) {
      std::lock_guard lock(mutex);
      // The copy is made before the guard releases the mutex, so no push_back can run halfway
      // through it.
      return list;
    }
    std::mutex mutex;
    std::vector<SubscriptionState> states;
    std::vector<ConnectionNotice> notices;
    std::vector<AccountInfoResponse> values;
  };
  std::shared_ptr<Gathered> _gathered = std::make_shared<Gathered>();
};

class StreamingRpcClientTest : public test::DevNodeSuite<test::DefaultNode> {
 protected:
  // Short pauses keep the reconnect tests quick, and the cap of 0.4 s is low enough to be reached
  // within a few failed attempts.
  static StreamingSettings Fast() {
    StreamingSettings settings;
    settings.firstRetrySeconds = 0.05;
    settings.maxRetrySeconds = 0.4;
    settings.subscribeTimeoutSeconds = 3;
    return settings;
  }
  // The client gets the dispatcher of rpc.loop, so tests wait through rpc.Run or rpc.Until, which
  // keep that loop turning, and not with a plain sleep.
  std::unique_ptr<StreamingRpcClient> Connect(StreamingSettings settings = Fast()) {
    return std::make_unique<StreamingRpcClient>(node->Ws(), settings, rpc.loop.GetDispatcher());
  }
  // A failed ASSERT in here leaves this helper, not the calling test, which goes on and fails at
  // its own wait. Success means that the node took the transaction, not that it is confirmed.
  void Transfer(const Keypair& payer, const PublicKey& to, std::uint64_t lamports) {
    auto blockhash = rpc.Run(client.GetLatestBlockhash());
    ASSERT_TRUE(blockhash.Ok()) << blockhash.reason;
    const TransactionInstruction transfer[] = {SystemProgram::Transfer(payer.PublicKey(), to, Lamports(lamports))};
    auto transaction = Transaction::Create(payer.PublicKey(), transfer, blockhash.result->value.blockhash);
    // Ok() has to come first: the && keeps Value() from being called when Create has failed.
    ASSERT_TRUE(transaction.Ok() && transaction.Value().Sign(payer).Ok());
    auto sent = rpc.Run(client.SendTransaction(transaction.Value()));
    ASSERT_TRUE(sent.Ok()) << sent.reason;
  }
};

TEST_F(StreamingRpcClientTest, NotifiesAfterATransferInTheAccountInfoShape) {
  auto streaming = Connect();
  Recorder recorder(*streaming);
  const Keypair payer = FundedKeypair(1000000000);
  // A fresh key without funds: the subscription starts before the account exists, and the transfer
  // creates it with exactly 100000000 lamports.
  const PublicKey receiver = Keypair::Generate().PublicKey();

  auto subscribed = rpc.Run(streaming->SubscribeAccount(receiver, recorder.Callback(), Commitment::Confirmed));
  ASSERT_TRUE(subscribed.Ok()) << subscribed.reason;
  EXPECT_TRUE(subscribed.result->Valid());
  EXPECT_NE(subscribed.rawRequest.find(R"("method":"accountSubscribe")"), std::string::npos);
  EXPECT_NE(subscribed.rawRequest.find(R"({"encoding":"base64","commitment":"confirmed"})"), std::string::npos);
  EXPECT_TRUE(streaming->IsConnected());
  // The task's result and the listener's report arrive separately, so the report is waited for and
  // not asserted at once.
  ASSERT_TRUE(rpc.Until([&] { return recorder.CountStates(true) == 1; }));

  Transfer(payer, receiver, 100000000);
  ASSERT_TRUE(rpc.Until([&] { return recorder.HasLamports(100000000); }, 10)) << "no notification";
  // Read at the commitment of the subscription, so that both answers describe the account at the
  // same level and can be compared field by field.
  auto read = rpc.Run(client.GetAccountInfo(receiver, Commitment::Confirmed));
  ASSERT_TRUE(read.Ok() && read.result->value) << read.reason;
  // Values() returns a temporary, so the account is copied out of it; a reference would dangle
  // after this statement.
  const AccountInfo notified = *recorder.Values().back().value;
  EXPECT_EQ(notified.lamports, read.result->value->lamports);
  EXPECT_EQ(notified.owner, read.result->value->owner);
  EXPECT_EQ(notified.data, read.result->value->data);
  EXPECT_EQ(notified.rentEpoch, read.result->value->rentEpoch);
  EXPECT_EQ(notified.space, read.result->value->space);
}

TEST_F(StreamingRpcClientTest, ReconnectsAndSubscribesAgainAfterTheNodeDropsTheSocket) {
  // Each mode gets its own client, recorder and account, so the counts below start from zero both
  // times.
  for (const char* mode : {"close", "drop"}) {
    SCOPED_TRACE(mode);
    auto streaming = Connect();
    Recorder recorder(*streaming);
    const PublicKey account = Keypair::Generate().PublicKey();
    auto subscribed = rpc.Run(streaming->SubscribeAccount(account, recorder.Callback(), Commitment::Processed));
    ASSERT_TRUE(subscribed.Ok()) << subscribed.reason;

    node->AdminCall("POST", "/admin/ws/disconnect", std::string(R"({"mode":")") + mode + R"("})");
    // The first subscribed report came from SubscribeAccount; the second can come only from the
    // client subscribing again by itself.
    ASSERT_TRUE(rpc.Until([&] { return recorder.CountStates(true) == 2; })) << "not subscribed again";
    const auto notices = recorder.Notices();
    // The first connection may open before the recorder listens.
    const std::size_t first = !notices.empty() && notices[0].kind == ConnectionNotice::Kind::Connected ? 1 : 0;
    // At least a Closed and a new Connected must follow the optional first Connected. Failed
    // attempts in between may add more, so the last notice is checked through back().
    ASSERT_GE(notices.size(), first + 2);
    EXPECT_EQ(notices[first].kind, ConnectionNotice::Kind::Closed);
    EXPECT_FALSE(notices[first].reason.empty());
    EXPECT_EQ(notices.back().kind, ConnectionNotice::Kind::Connected);
    const auto states = recorder.States();
    ASSERT_EQ(states.size(), 3u) << "subscribed, lost with the connection, subscribed again";
    EXPECT_FALSE(states[1].subscribed);
    EXPECT_NE(states[1].reason.find("connection closed"), std::string::npos) << states[1].reason;
    EXPECT_EQ(states[2].handle, *subscribed.result) << "the handle survives the reconnect";

    // A subscribed report alone does not prove delivery; the airdrop of 777 lamports shows that
    // notifications reach the old callback over the new connection.
    auto airdrop = rpc.Run(client.RequestAirdrop(account, Lamports(777)));
    ASSERT_TRUE(airdrop.Ok()) << airdrop.reason;
    EXPECT_TRUE(rpc.Until([&] { return recorder.HasLamports(777); }, 10)) << "no notification after reconnecting";
  }
}

TEST_F(StreamingRpcClientTest, BacksOffWhileRefusedAndSubscribesFailInTime) {
  // Refusing starts before Connect, so even the first connection attempt fails and no Connected
  // notice comes ahead of the refused ones.
  node->AdminCall("POST", "/admin/ws/refuse", R"({"on":true})");
  StreamingSettings settings = Fast();
  // Shorter than the 3 s of Fast, so the subscribe fails soon while the connection is still being
  // refused.
  settings.subscribeTimeoutSeconds = 0.6;
  auto streaming = Connect(settings);
  Recorder recorder(*streaming);
  auto refused = rpc.Run(streaming->SubscribeAccount(SystemProgram::Id, recorder.Callback()));
  EXPECT_FALSE(refused.Ok());
  EXPECT_NE(refused.reason.find("did not confirm"), std::string::npos) << refused.reason;
  EXPECT_EQ(recorder.CountStates(true), 0u);

  ASSERT_TRUE(rpc.Until([&] { return recorder.CountNotices(ConnectionNotice::Kind::Closed) >= 4; }));
  const auto notices = recorder.Notices();
  // Neighbouring notices are compared. Equal pauses pass, because once the cap of 0.4 s is reached
  // the pause stays there, while failedAttempts still rises by one each time.
  for (std::size_t i = 1; i < notices.size(); ++i) {
    EXPECT_GE(notices[i].retryInSeconds, notices[i - 1].retryInSeconds) << "the pause only grows";
    EXPECT_LE(notices[i].retryInSeconds, settings.maxRetrySeconds);
    EXPECT_EQ(notices[i].failedAttempts, notices[i - 1].failedAttempts + 1);
  }
  // The first notice already announces twice the configured firstRetrySeconds of 0.05.
  EXPECT_DOUBLE_EQ(notices[0].retryInSeconds, 0.1);

  node->AdminCall("POST", "/admin/ws/refuse", R"({"on":false})");
  EXPECT_TRUE(rpc.Until([&] { return streaming->IsConnected(); }, 5));
  EXPECT_EQ(recorder.CountStates(true), 0u) << "the failed subscription is not made later";
}

TEST_F(StreamingRpcClientTest, UnsubscribeAndDestructionEndDelivery) {
  auto streaming = Connect();
  Recorder recorder(*streaming);
  const PublicKey account = Keypair::Generate().PublicKey();
  auto subscribed = rpc.Run(streaming->SubscribeAccount(account, recorder.Callback(), Commitment::Processed));
  ASSERT_TRUE(subscribed.Ok()) << subscribed.reason;
  EXPECT_TRUE(streaming->Unsubscribe(*subscribed.result));
  EXPECT_FALSE(streaming->Unsubscribe(*subscribed.result)) << "a handle ends once";
  auto airdrop = rpc.Run(client.RequestAirdrop(account, Lamports(555)));
  ASSERT_TRUE(airdrop.Ok()) << airdrop.reason;
  // Here the timeout is the wanted outcome: Until returns false after half a second without a
  // value, so a passing run spends that time in full.
  EXPECT_FALSE(rpc.Until([&] { return !recorder.Values().empty(); }, 0.5)) << "a notification after Unsubscribe";

  // A subscription still waiting when the client goes: its task ends with a failure, nothing else runs.
  node->AdminCall("POST", "/admin/ws/refuse", R"({"on":true})");
  // Refusing is switched on before the drop; the other way round the client could reconnect in
  // between and have the next subscription confirmed.
  node->AdminCall("POST", "/admin/ws/disconnect", R"({"mode":"drop"})");
  auto waiting = streaming->SubscribeAccount(account, recorder.Callback());
  streaming.reset();
  // The task outlives the client that made it, and running the loop still brings it to a result.
  auto ended = rpc.Run(std::move(waiting));
  EXPECT_FALSE(ended.Ok());
  EXPECT_NE(ended.reason.find("closed"), std::string::npos) << ended.reason;
  EXPECT_TRUE(recorder.Values().empty());
}

// A transport with a thread of its own that runs posted actions in order and opens nothing. Once held,
// the next action it takes waits until Stop has begun, then runs: the client is being destroyed while one
// of its actions runs on the transport's thread.
class HeldTransport final : public WebSocketTransport {
 public:
  HeldTransport() : _thread([this] { Run(); }) {}
  // Stop may already have run by now; its joinable check makes a second call harmless.
  ~HeldTransport() override { HeldTransport::Stop(); }

  // Applies to the next action the thread takes, so it has to be set before the action of interest
  // is posted and after earlier ones have run.
  void HoldNextAction() {
    std::lock_guard lock(_mutex);
    _hold = true;
  }
  // Whether the thread is inside a held action.
  bool Holding() {
    std::lock_guard lock(_mutex);
    return _holding;
  }
  // Actions run so far.
  int Ran() {
    std::lock_guard lock(_mutex);
    return _ran;
  }

  void Stop() override {
    {
      std::lock_guard lock(_mutex);
      _stopping = true;
    }
    // The lock is released before the notify and the join, because the thread needs the mutex to
    // wake and finish; joining while holding it would deadlock. A thread cannot join itself, so
    // Stop has to be called from another one.
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
  }
  void Post(std::function<void()> action, double delaySeconds) override {
    {
      std::lock_guard lock(_mutex);
      if (_stopping) return;
      // As delayed actions are dropped, a subscribe timeout does not fire here, and a waiting
      // subscription ends through the client's destruction.
      if (delaySeconds > 0) return;  // nothing here waits long enough for a timer
      _actions.push_back(std::move(action));
    }
    _wake.notify_all();
  }
  void Open(const std::string&) override {}
  void Send(std::string) override {}
  void Close() override {}
  bool OnTransportThread() const override { return std::this_thread::get_id() == _thread.get_id(); }

 private:
  void Run() {
    std::unique_lock lock(_mutex);
    for (;;) {
      _wake.wait(lock, [&] { return _stopping || !_actions.empty(); });
      // The wait ends on stopping or on a queued action, so an empty queue here means that Stop
      // has begun.
      if (_actions.empty()) return;
      std::function<void()> action = std::move(_actions.front());
      _actions.pop_front();
      if (_hold) {
        _hold = false;
        _holding = true;
        // Waiting releases the mutex, which lets the test see Holding() and lets Stop set
        // _stopping. _hold was cleared first, so one request holds one action.
        _wake.wait(lock, [&] { return _stopping; });
      }
      // The action runs without the lock because it may call Post, which takes the same mutex.
      lock.unlock();
      action();
      lock.lock();
      // Counted after the action returns, so Ran() reports finished actions and not started ones.
      ++_ran;
      // Actions still queued when Stop has begun are left unrun.
      if (_stopping) return;
    }
  }

  std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _actions;
  bool _stopping = false, _hold = false, _holding = false;
  int _ran = 0;
  std::thread _thread;  // last: started once every other member exists
};

// The client used to release its transport before the transport's thread had ended; an action running
// then (here the subscribe, which arms its timeout through the transport) reached a null transport.
TEST(StreamingRpcClientEndTest, DestroyedWhileItsSubscribeRunsOnTheTransportThread) {
  test::RpcLoop rpc;
  HeldTransport* transport = nullptr;
  auto streaming =
      std::make_unique<StreamingRpcClient>("ws://127.0.0.1:9/", StreamingSettings{}, rpc.loop.GetDispatcher(),
                                           [&](WebSocketTransport::Events, const WebSocketSettings&) {
                                             auto made = std::make_unique<HeldTransport>();
                                             // The client owns the transport; this pointer only
                                             // observes it and must not be used after
                                             // streaming.reset().
                                             transport = made.get();
                                             return made;
                                           });
  ASSERT_NE(transport, nullptr);
  Recorder recorder(*streaming);
  // The connect has to be finished before the hold is set, or the hold would catch the connect and
  // not the subscribe.
  ASSERT_TRUE(rpc.Until([&] { return transport->Ran() == 1; }, 5)) << "the first connect";
  transport->HoldNextAction();
  auto waiting = streaming->SubscribeAccount(Keypair::Generate().PublicKey(), recorder.Callback());
  ASSERT_TRUE(rpc.Until([&] { return transport->Holding(); }, 5));
  // Destroying the client stops the transport, which releases the held subscribe while the
  // destructor waits in join. The action thus runs in the middle of the destruction, without
  // relying on timing.
  streaming.reset();
  auto ended = rpc.Run(std::move(waiting));
  EXPECT_FALSE(ended.Ok());
  EXPECT_NE(ended.reason.find("closed"), std::string::npos) << ended.reason;
  EXPECT_TRUE(recorder.Values().empty());
}

}  // namespace
}  // namespace vantry::chain
