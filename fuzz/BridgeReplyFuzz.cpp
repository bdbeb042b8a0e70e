// libFuzzer target: what a page's wallet brings back through the bridge, through the real BridgeWallet.
// The first input byte picks the request the rest answers and how:
//   bits 0-1: 0 a connect, 1 a silent reconnect, 2 a signature, 3 a sign-and-send;
//   bit 2:    the wallet refused (the rest is its reason) rather than answered (the rest is its bytes).
// Every reply settles the request; nothing crashes; an account is only taken when it is 32 bytes, a
// signature only when it verifies as the connected account's over the game's message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chain/BridgeWallet.h"
#include "chain/Keypair.h"
#include "chain/SystemProgram.h"
#include "core/MainLoop.h"

namespace {

using namespace vantry;
using namespace vantry::chain;

// Answers the one request it is asked with the fuzzer's reply (after the asking call has returned).
struct FuzzedBridge final : WalletBridge {
  Done pending;
  bool signs = true;
  std::string Name() const override { return "Fuzzed"; }
  void Connect(const std::string& /*chain*/, bool /*silent*/, Done done) override { pending = std::move(done); }
  void SignTransaction(const core::Bytes& /*wire*/, const std::string& /*chain*/, Done done) override {
    pending = std::move(done);
  }
  bool SignsWithoutSending() const override { return signs; }
  void SignAndSendTransaction(const core::Bytes& /*wire*/, const std::string& /*chain*/, Done done) override {
    pending = std::move(done);
  }
  void Disconnect() override {}
  void OnEnded(Ended /*ended*/) override {}
  // Settles what is pending with `reply`; false when nothing was asked.
  bool Answer(core::Result<core::Bytes> reply) {
    if (!pending) return false;
    auto done = std::move(pending);
    pending = nullptr;
    done(std::move(reply));
    return true;
  }
};

const Keypair& Account() {
  static const Keypair account = [] {
    std::array<std::uint8_t, 32> seed;
    seed.fill(0x07);
    return Keypair::FromSeed(seed);
  }();
  return account;
}

// The checks on one input; 0 as libFuzzer wants.
int Check(const std::uint8_t* data, std::size_t size);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int result = Check(data, size);
  // The wallet's reply timers: run them out, so none is left over for the next input.
  core::MainLoop::Main().RunOnce(core::MainLoop::Main().Now() + 1000);
  return result;
}

namespace {

int Check(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int request = data[0] & 3;
  const bool refused = (data[0] & 4) != 0;
  const core::Bytes rest(data + 1, data + size);
  auto reply = [&]() -> core::Result<core::Bytes> {
    if (refused) return core::Fail(std::string(rest.begin(), rest.end()));
    return rest;
  };

  auto owned = std::make_unique<FuzzedBridge>();
  FuzzedBridge* bridge = owned.get();
  bridge->signs = request != 3;
  BridgeWallet wallet(std::make_shared<RpcClient>("http://127.0.0.1:9"), Cluster::Local, std::move(owned));

  auto login = request == 1 ? wallet.Reconnect() : wallet.Login("");
  if (!bridge->Answer(request < 2 ? reply() : core::Bytes(Account().PublicKey().ToBytes()))) __builtin_trap();
  if (!login.IsDone()) __builtin_trap();  // a reply always settles the request
  auto connected = login.Result();
  if (request < 2) {
    if (connected && connected.Value() && rest.size() != PublicKey::Size) __builtin_trap();
    return 0;
  }
  if (!connected || !connected.Value()) __builtin_trap();

  const std::vector<TransactionInstruction> instructions = {SystemProgram::Transfer(
      Account().PublicKey(), PublicKey::FromBase58("11111111111111111111111111111112").value(), Lamports(1))};
  const Transaction asked = Transaction::Create(Account().PublicKey(), instructions, Blockhash()).Value();
  if (request == 2) {
    auto signing = wallet.SignTransaction(asked);
    if (!bridge->Answer(reply()) || !signing.IsDone()) __builtin_trap();
    auto signedTransaction = signing.Result();
    if (signedTransaction) {
      auto signature = signedTransaction->SignatureOf(Account().PublicKey());
      if (!signature || !Keypair::Verify(Account().PublicKey(), asked.MessageBytes(), *signature)) __builtin_trap();
      if (signedTransaction->MessageBytes() != asked.MessageBytes()) __builtin_trap();
    }
    return 0;
  }
  auto sending = wallet.SignAndSendTransaction(asked);
  if (!bridge->Answer(reply()) || !sending.IsDone()) __builtin_trap();
  auto signature = sending.Result();
  if (signature && !Keypair::Verify(Account().PublicKey(), asked.MessageBytes(), signature.Value())) __builtin_trap();
  return 0;
}

}  // namespace
