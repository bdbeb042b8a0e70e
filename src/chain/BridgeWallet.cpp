/*
 * Turns a wallet's callback answers into coroutine results and checks them before they count.
 * Login and Reconnect go through Connect, SignTransaction and SendInWallet through AskToSign; both
 * paths suspend on a Reply, which Settle resumes from the bridge's callback or from the timer. The
 * _busy flag keeps two requests from overlapping. _account is the session: Connect sets it,
 * Disconnect and EndedByWallet clear it, so code that runs after a wait must expect it to have
 * changed.
 */
#include "chain/BridgeWallet.h"

#include <algorithm>
#include <utility>

#include "chain/SignedReply.h"
#include "core/Coroutine.h"
#include "core/MainLoop.h"

namespace vantry::chain {

namespace {

core::Failure Refused(const std::string& why) { return core::Fail("The wallet's answer was refused: " + why); }

// Marks the wallet busy for one request's lifetime.
struct BusyScope {
  bool& busy;
  explicit BusyScope(bool& b) : busy(b) { busy = true; }
  // The scope lives in the coroutine's frame, so each co_return clears the flag, and so does
  // destroying a suspended task.
  ~BusyScope() { busy = false; }
  // A copy's destructor would clear the flag while the request is still waiting.
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

}  // namespace

std::string WalletChainName(Cluster cluster) {
  switch (cluster) {
    case Cluster::Main: return "solana:mainnet";
    case Cluster::Test: return "solana:testnet";
    case Cluster::Local: return "solana:localnet";
    case Cluster::Development:
    case Cluster::Custom: return "solana:devnet";
  }
  return "solana:devnet";
}

// Waits for one bridge reply, or until `seconds` of loop time have passed. The bridge's callback and the
// timer hold the shared state; whichever comes second, and anything after the waiting frame is gone,
// lands nowhere.
struct BridgeWallet::Reply {
  struct State {
    std::optional<core::Result<core::Bytes>> outcome;
    coro::coroutine_handle<> waiter;
    bool timedOut = false;
  };
  std::function<void(WalletBridge::Done)> ask;
  double seconds;
  std::shared_ptr<State> state = std::make_shared<State>();

  // Also runs when the task is destroyed in mid-wait. The timer and the bridge's callback still
  // share State, and the null waiter makes them return.
  ~Reply() { state->waiter = nullptr; }
  static void Settle(const std::shared_ptr<State>& s, core::Result<core::Bytes> result) {
    if (s->outcome || !s->waiter) return;  // a second reply, a reply after the timeout
    // Stored before the resume, because await_resume takes it from here.
    s->outcome.emplace(std::move(result));
    auto waiter = s->waiter;  // libc++ 13: resume is not const
    // Nothing is read after this, since the resumed coroutine may finish and destroy the Reply.
    waiter.resume();
  }
  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    // Set before the timer and the request are started: Settle drops every result while waiter is
    // null.
    state->waiter = h;
    const double limit = seconds;
    core::MainLoop::Main().After(limit, [s = state, limit] {
      // Repeats Settle's test so that timedOut is set only when the timer is what settles the
      // wait; Said relies on that to tell a timeout from a refusal.
      if (s->outcome || !s->waiter) return;
      s->timedOut = true;
      Settle(s, core::Fail("The wallet did not answer within " + std::to_string(static_cast<int>(limit)) +
                           " seconds; try again"));
    });
    ask([s = state](core::Result<core::Bytes> result) mutable { Settle(s, std::move(result)); });
  }
  // Settle fills outcome before it resumes, so there is a value to move. The optional stays
  // engaged afterwards, which is how a later reply is still recognised as the second.
  core::Result<core::Bytes> await_resume() { return std::move(*state->outcome); }
  // The answer as the player is told it: a refusal is the wallet's, a timeout the game's.
  static core::Result<core::Bytes> Said(Reply& reply, core::Result<core::Bytes> answer) {
    // A success and the timeout's own message pass unchanged; other errors get the prefix below.
    if (answer || reply.state->timedOut) return answer;
    return core::Fail("The wallet refused: " + answer.Error());
  }
};

BridgeWallet::BridgeWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, std::unique_ptr<WalletBridge> bridge)
    : WalletBase(std::move(rpc), cluster), _bridge(std::move(bridge)) {
  _bridge->OnEnded([this](const std::string& reason) { EndedByWallet(reason); });
}

void BridgeWallet::EndedByWallet(const std::string& reason) {
  if (!_account) return;  // no session to end (it was never opened, or the game ended it)
  // Cleared before OnEnded runs, so the handler already sees no account. A signing request still
  // waiting is not resumed here; AskToSign finds the change when its answer arrives.
  _account.reset();
  if (OnEnded) OnEnded(reason);
}

BridgeWallet::~BridgeWallet() = default;

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Login(std::string /*password*/) {
  if (_account) co_return _account;  // connected already (a silent reconnect): nothing to ask
  co_return co_await Connect(false);
}

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Reconnect() { co_return co_await Connect(true); }

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Connect(bool silent) {
  // Must come before BusyScope: a second scope would clear the first request's flag when it ended.
  if (_busy) co_return core::Fail("The wallet is still answering an earlier request");
  BusyScope busy(_busy);
  WalletBridge* bridge = _bridge.get();
  const std::string chainName = WalletChainName(GetCluster());
  Reply reply{
      [bridge, chainName, silent](WalletBridge::Done done) { bridge->Connect(chainName, silent, std::move(done)); },
      silent ? SilentReplySeconds : ReplySeconds};
  // The Reply is a named local because Said reads timedOut from it after the wait.
  auto answer = Reply::Said(reply, co_await reply);
  if (!answer) co_return core::Fail(answer.Error());
  if (answer.Value().empty()) {
    // For a silent attempt an empty answer is a success without an account; after a prompt it is a
    // refusal.
    if (silent) co_return std::optional<WalletAccount>{};
    co_return Refused("it names no account");
  }
  auto key = PublicKey::FromBytes(answer.Value());
  if (!key) co_return Refused("its account is not a 32-byte key");
  // Written only once the answer has passed, so a failed attempt leaves _account as it was.
  _account = WalletAccount{*key};
  co_return _account;
}

core::Task<core::Result<WalletAccount>> BridgeWallet::CreateAccount(std::string /*password*/) {
  co_return core::Fail("Accounts are made in the wallet itself");
}

// The transaction is taken by reference across the wait; both callers keep it in their own frame
// until this task ends.
core::Task<core::Result<core::Bytes>> BridgeWallet::AskToSign(const Transaction& transaction, bool send) {
  if (!_account) co_return core::Fail("No wallet account is connected");
  if (_busy) co_return core::Fail("The wallet is still answering an earlier request");
  BusyScope busy(_busy);
  // A copy, because _account may be reset or replaced during the wait; it is compared again below.
  const PublicKey account = _account->PublicKey;
  if (auto needed = NeedsSignatureOf(transaction, account); !needed) co_return core::Fail(needed.Error());
  // Missing signatures are allowed since the account's own is what the wallet is being asked for.
  auto wire = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (!wire) co_return core::Fail(wire.Error());
  WalletBridge* bridge = _bridge.get();
  const std::string chainName = WalletChainName(GetCluster());
  core::Bytes bytes = std::move(wire).Value();
  Reply reply{[bridge, bytes, chainName, send](WalletBridge::Done done) {
                if (send)
                  bridge->SignAndSendTransaction(bytes, chainName, std::move(done));
                else
                  bridge->SignTransaction(bytes, chainName, std::move(done));
              },
              ReplySeconds};
  auto answer = Reply::Said(reply, co_await reply);
  if (!answer) co_return core::Fail(answer.Error());
  // The account may have changed while the wallet was asked; the answer is for the one that asked.
  if (!_account || _account->PublicKey != account) co_return Refused("the account changed while it was signing");
  co_return std::move(answer).Value();
}

core::Task<core::Result<Transaction>> BridgeWallet::SignTransaction(Transaction transaction) {
  if (SendsItself()) co_return core::Fail(KindName() + " only signs what it sends itself");
  auto answer = co_await AskToSign(transaction, false);
  if (!answer) co_return core::Fail(answer.Error());
  // AskToSign yields a value only after finding the same account still connected, which this
  // dereference relies on.
  const PublicKey account = _account->PublicKey;
  auto signature = VerifiedSignature(answer.Value(), transaction, account);
  if (!signature) co_return Refused(signature.Error());
  // Only the signature is taken from the answer; it goes into our own transaction, and that is
  // what is returned.
  if (auto added = transaction.AddSignature(account, signature.Value()); !added) co_return core::Fail(added.Error());
  co_return transaction;
}

core::Task<core::Result<Signature>> BridgeWallet::SendInWallet(Transaction transaction, SendOptions /*options*/) {
  if (!SendsItself()) co_return core::Fail(KindName() + " signs without sending");
  auto answer = co_await AskToSign(transaction, true);
  // A timeout ends the wait but does not tell whether the wallet sent the transaction.
  if (!answer) co_return core::Fail(answer.Error());
  auto signature = VerifiedSentSignature(answer.Value(), transaction, _account->PublicKey);
  if (!signature) co_return Refused(signature.Error());
  co_return signature.Value();
}

void BridgeWallet::Disconnect() {
  // Reset first, so that if the bridge reports an end during Disconnect, EndedByWallet returns
  // early and OnEnded is not called.
  _account.reset();
  _bridge->Disconnect();
}

}  // namespace vantry::chain
