// libFuzzer target: the wallet app's deep-link replies, through the real deep-link wallet: the redirect's
// query, the wallet's encryption key, the sealed answer and the JSON inside it, for a connect and for a
// signature; and for a game that is loaded again with the answer (a page), the state it kept and the answer
// to the request it restored. The first input byte picks what the rest is:
//   0: the query of a connect reply       1: the sealed content of a connect reply
//   2: the query of a sign reply          3: the sealed content of a sign reply
//   4: the kept state a page load restores (its answer never came)
//   5: the query of a sign reply to a request restored on the next page load
// Every reply settles the request (accepted or refused with a reason); nothing crashes, and a signature
// is only ever accepted when it verifies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "chain/Base58.h"
#include "chain/Keypair.h"
#include "chain/PhantomWallet.h"
#include "chain/SystemProgram.h"
#include "core/DeepLinkInbox.h"
#include "core/MainLoop.h"

namespace {

using namespace vantry;
using namespace vantry::chain;

X25519Keypair Filled(std::uint8_t fill) {
  std::array<std::uint8_t, 32> secret;
  secret.fill(fill);
  return X25519Keypair::FromSecret(secret);
}

const X25519Keypair& DappKey() {
  static const X25519Keypair key = Filled(0x01);
  return key;
}
const X25519Keypair& WalletKey() {
  static const X25519Keypair key = Filled(0x02);
  return key;
}
Keypair Seeded(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed;
  seed.fill(fill);
  return Keypair::FromSeed(seed);
}
const Keypair& Account() {
  static const Keypair account = Seeded(0x07);
  return account;
}

// `plaintext` sealed by the wallet for the dapp, as the query fields nonce and data.
std::string Sealed(const std::string& plaintext) {
  static const BoxNonce nonce = *BoxNonce::FromBase58("GvdqXEAMbSARrubpNP44Vqz4kr6GAxA6");
  auto box = NaclBox::Create(DappKey().PublicKey(), WalletKey());
  return "nonce=" + nonce.ToBase58() + "&data=" + Base58::Encode(box->Seal(core::ToBytes(plaintext), nonce));
}

// The wallet's redirect to `path` carrying `content`: as the whole query when `raw`, else sealed for the dapp
// (a connect reply also names the wallet's encryption key). The reply must settle `request` at once.
template <typename Request>
void Reply(core::DeepLinkInbox& inbox, const std::string& path, bool raw, const std::string& content,
           const Request& request) {
  std::string link = "vantry://" + path + "?";
  if (raw) {
    link += content;
  } else {
    if (path == "onPhantomConnected") {
      link += "phantom_encryption_public_key=" + WalletKey().PublicKey().ToBase58() + "&";
    }
    link += Sealed(content);
  }
  inbox.Deliver(link);
  if (!request.IsDone()) __builtin_trap();
}

constexpr const char* PagePrefix = "https://game.test/play/?vantry-deeplink=";

// One page load's wallet, its state kept in `kept`.
std::unique_ptr<PhantomWallet> PageWallet(core::MainLoop& loop, core::DeepLinkInbox& inbox, std::string& kept) {
  PhantomWalletSettings settings;
  settings.redirectScheme = PagePrefix;
  settings.newSessionKey = [] { return DappKey(); };
  settings.keep = [&kept](const std::string& state) { kept = state; };
  return std::make_unique<PhantomWallet>(
      std::make_shared<RpcClient>("http://127.0.0.1:9"), Cluster::Development, settings, [](const std::string&) {},
      loop, inbox);
}

// Modes 4 and 5: a page that restores what the last load kept and takes the answer it came with.
void AcrossLoads(int mode, const std::string& rest, const Transaction& asked) {
  core::MainLoop loop;
  std::string kept;
  if (mode == 4) {
    core::DeepLinkInbox inbox;
    auto wallet = PageWallet(loop, inbox, kept);
    if (!wallet->Restore(rest)) return;
    auto resuming = wallet->Resume();
    if (!resuming.IsDone()) __builtin_trap();
    if (auto resumed = resuming.Result(); resumed && (resumed->account || resumed->signedTransaction)) __builtin_trap();
    return;
  }
  {
    core::DeepLinkInbox inbox;
    auto wallet = PageWallet(loop, inbox, kept);
    auto login = wallet->Login("");
    const nlohmann::json accepted = {{"public_key", Account().PublicKey().ToBase58()}, {"session", "s"}};
    inbox.Deliver(std::string(PagePrefix) + "onPhantomConnected&phantom_encryption_public_key=" +
                  WalletKey().PublicKey().ToBase58() + "&" + Sealed(accepted.dump()));
    if (!login.IsDone() || !login.Result()) __builtin_trap();
    auto signing = wallet->SignTransaction(asked);  // the page leaves here
  }
  core::DeepLinkInbox inbox;
  auto wallet = PageWallet(loop, inbox, kept);
  if (!wallet->Restore(kept)) __builtin_trap();
  inbox.Deliver(std::string(PagePrefix) + "onPhantomSigned&" + rest);
  auto resuming = wallet->Resume();
  if (!resuming.IsDone()) __builtin_trap();
  auto resumed = resuming.Result();
  if (resumed) {
    auto signature =
        resumed->signedTransaction ? resumed->signedTransaction->SignatureOf(Account().PublicKey()) : std::nullopt;
    if (!signature || !Keypair::Verify(Account().PublicKey(), asked.MessageBytes(), *signature)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 6;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<TransactionInstruction> instructions = {
      SystemProgram::Transfer(Account().PublicKey(), Seeded(0x08).PublicKey(), Lamports(1))};
  auto asked = Transaction::Create(Account().PublicKey(), instructions, Blockhash()).Value();
  if (mode >= 4) {
    AcrossLoads(mode, rest, asked);
    return 0;
  }

  core::MainLoop loop;
  core::DeepLinkInbox inbox;
  PhantomWalletSettings settings;
  settings.newSessionKey = [] { return DappKey(); };
  auto rpc = std::make_shared<RpcClient>("http://127.0.0.1:9");
  PhantomWallet wallet(
      rpc, Cluster::Development, settings, [](const std::string&) {}, loop, inbox);

  auto login = wallet.Login("");
  const nlohmann::json accepted = {{"public_key", Account().PublicKey().ToBase58()}, {"session", "s"}};
  Reply(inbox, "onPhantomConnected", mode == 0, mode < 2 ? rest : accepted.dump(), login);
  auto connected = login.Result();
  if (mode < 2) return 0;
  if (!connected) __builtin_trap();

  auto signing = wallet.SignTransaction(asked);
  Reply(inbox, "onPhantomSigned", mode == 2, rest, signing);
  auto signedTransaction = signing.Result();
  if (signedTransaction) {
    auto signature = signedTransaction->SignatureOf(Account().PublicKey());
    if (!signature || !Keypair::Verify(Account().PublicKey(), asked.MessageBytes(), *signature)) __builtin_trap();
  }
  return 0;
}
