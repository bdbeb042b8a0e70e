#include "chain/BridgeWallet.h"

#include <algorithm>
#include <utility>

#include "chain/SignedReply.h"
#include "core/Coroutine.h"

namespace vantry::chain {

namespace {

core::Failure Refused(const std::string& why) { return core::Fail("The wallet's answer was refused: " + why); }

// Marks the wallet busy for one request's lifetime.
struct BusyScope {
  bool& busy;
  explicit BusyScope(bool& b) : busy(b) { busy = true; }
  ~BusyScope() { busy = false; }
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

// Waits for one bridge reply. The bridge's callback holds the shared state, so a reply that comes after
// the waiting task is gone lands nowhere.
struct BridgeWallet::Reply {
  struct State {
    std::optional<core::Result<core::Bytes>> outcome;
    coro::coroutine_handle<> waiter;
  };
  std::function<void(WalletBridge::Done)> ask;
  std::shared_ptr<State> state = std::make_shared<State>();

  bool await_ready() const noexcept { return false; }
  void await_suspend(coro::coroutine_handle<> h) {
    state->waiter = h;
    ask([s = state](core::Result<core::Bytes> result) mutable {
      if (s->outcome) return;  // a second reply to one request is dropped
      s->outcome.emplace(std::move(result));
      auto waiter = s->waiter;  // libc++ 13: resume is not const
      waiter.resume();
    });
  }
  core::Result<core::Bytes> await_resume() { return std::move(*state->outcome); }
};

BridgeWallet::BridgeWallet(std::shared_ptr<RpcClient> rpc, Cluster cluster, std::unique_ptr<WalletBridge> bridge)
    : WalletBase(std::move(rpc), cluster), _bridge(std::move(bridge)) {}

BridgeWallet::~BridgeWallet() = default;

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Login(std::string /*password*/) {
  co_return co_await Connect(false);
}

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Reconnect() { co_return co_await Connect(true); }

core::Task<core::Result<std::optional<WalletAccount>>> BridgeWallet::Connect(bool silent) {
  if (_busy) co_return core::Fail("The wallet is still answering an earlier request");
  BusyScope busy(_busy);
  WalletBridge* bridge = _bridge.get();
  const std::string chainName = WalletChainName(GetCluster());
  Reply reply{
      [bridge, chainName, silent](WalletBridge::Done done) { bridge->Connect(chainName, silent, std::move(done)); }};
  auto answer = co_await reply;
  if (!answer) co_return core::Fail("The wallet refused: " + answer.Error());
  if (answer.Value().empty()) {
    if (silent) co_return std::optional<WalletAccount>{};
    co_return Refused("it names no account");
  }
  auto key = PublicKey::FromBytes(answer.Value());
  if (!key) co_return Refused("its account is not a 32-byte key");
  _account = WalletAccount{*key};
  co_return _account;
}

core::Task<core::Result<WalletAccount>> BridgeWallet::CreateAccount(std::string /*password*/) {
  co_return core::Fail("Accounts are made in the wallet itself");
}

core::Task<core::Result<Transaction>> BridgeWallet::SignTransaction(Transaction transaction) {
  if (!_account) co_return core::Fail("No wallet account is connected");
  if (_busy) co_return core::Fail("The wallet is still answering an earlier request");
  BusyScope busy(_busy);
  const PublicKey account = _account->PublicKey;
  if (auto needed = NeedsSignatureOf(transaction, account); !needed) co_return core::Fail(needed.Error());
  auto wire = transaction.Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (!wire) co_return core::Fail(wire.Error());
  WalletBridge* bridge = _bridge.get();
  const std::string chainName = WalletChainName(GetCluster());
  core::Bytes bytes = std::move(wire).Value();
  Reply reply{[bridge, bytes, chainName](WalletBridge::Done done) {
    bridge->SignTransaction(bytes, chainName, std::move(done));
  }};
  auto answer = co_await reply;
  if (!answer) co_return core::Fail("The wallet refused: " + answer.Error());
  // The account may have changed while the wallet was asked; the answer is for the one that asked.
  if (!_account || _account->PublicKey != account) co_return Refused("the account changed while it was signing");
  auto signature = VerifiedSignature(answer.Value(), transaction, account);
  if (!signature) co_return Refused(signature.Error());
  if (auto added = transaction.AddSignature(account, signature.Value()); !added) co_return core::Fail(added.Error());
  co_return transaction;
}

void BridgeWallet::Disconnect() {
  _account.reset();
  _bridge->Disconnect();
}

}  // namespace vantry::chain
