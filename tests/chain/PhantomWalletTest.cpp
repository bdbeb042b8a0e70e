#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "../support/DevNodeProcess.h"
#include "chain/Base58.h"
#include "chain/PhantomWallet.h"
#include "chain/SystemProgram.h"
#include "core/AtomicFile.h"
#include "core/DeepLinkChannel.h"
#include "core/DiskStorage.h"
#include "core/Log.h"

// POSIX leaves it to the program to declare this variable. Environment() copies from it.
extern char** environ;

namespace vantry::chain {
namespace {

namespace fs = std::filesystem;

// ---- shared pieces -------------------------------------------------------------------------------------------

const fs::path Repo = fs::path(__FILE__).parent_path().parent_path().parent_path();

// The main loop's clock: real seconds since the first call, plus what a test skipped ahead. Never goes back,
// so timers of one test cannot fire early in the next.
double& SkippedSeconds() {
  // The value is returned by reference, so a test moves the clock forward by adding to it. It must
  // not be lowered or reset, since the main loop and this clock are shared by the tests of the
  // process.
  static double skipped = 0;
  return skipped;
}
double LoopClock() {
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() + SkippedSeconds();
}

// A secret of one repeated byte gives the same key pair on every run. In this file 0x01 is the
// game's side, 0x02 the wallet app and 0x04 a stranger.
X25519Keypair Filled(std::uint8_t fill) {
  std::array<std::uint8_t, 32> secret;
  secret.fill(fill);
  return X25519Keypair::FromSecret(secret);
}

// The deep-link box test vector: dapp secret 32×0x01, wallet secret 32×0x02, nonce 24×0x03.
constexpr const char* KnownPlaintext =
    R"({"public_key":"BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU","session":"abc"})";
constexpr const char* KnownData =
    "perE9bwKndzuPdkGqADEfaeVX4eTtEzjRrrHheCu6peL99tL3V2SyjX65Tr8ffKhf23A4y6ZNdv3RxLMFVtmFKQSGSvimzDtxKWK9j9dzzecmiC3pV"
    "LuHcVdrgafT2Q";
constexpr const char* KnownNonce = "GvdqXEAMbSARrubpNP44Vqz4kr6GAxA6";
constexpr const char* KnownWalletKey = "EuHtd9yCn95edmJqLKFeyXeoPw9nPzp1HTwdJEWEw9YL";

std::string ConnectRedirect(const std::string& walletKey, const std::string& nonce, const std::string& data) {
  // The parts are joined without escaping. Base58 consists of letters and digits, so keys, nonces
  // and sealed data pass through a query unchanged.
  return "vantry://onPhantomConnected?phantom_encryption_public_key=" + walletKey + "&nonce=" + nonce + "&data=" + data;
}

// Sealed by `wallet` for the 0x01 dapp key under the known nonce.
std::string SealForDapp(const X25519Keypair& wallet, const std::string& plaintext) {
  // The box is built from the wallet's side: the game's public key and the wallet's secret. With a
  // secret other than 0x02 the result is well formed but does not open under the known wallet key,
  // which the refusal tests use.
  auto box = NaclBox::Create(Filled(0x01).PublicKey(), wallet);
  return Base58::Encode(box->Seal(core::ToBytes(plaintext), *BoxNonce::FromBase58(KnownNonce)));
}

// This client points at a loopback port and serves the tests that run without a node.
std::shared_ptr<RpcClient> OfflineRpc() { return std::make_shared<RpcClient>("http://127.0.0.1:9"); }

UrlQuery::Fields QueryOf(const std::string& url) {
  // The query starts after the question mark. For a link without one, find gives npos, and npos +
  // 1 wraps to 0, so the whole string would be parsed.
  auto fields = UrlQuery::Parse(url.substr(url.find('?') + 1));
  EXPECT_TRUE(fields.has_value()) << url;
  return fields.value_or(UrlQuery::Fields{});
}

Transaction Transfer(const PublicKey& from, std::uint64_t lamports, const Blockhash& blockhash = Blockhash()) {
  const std::vector<TransactionInstruction> instructions = {
      SystemProgram::Transfer(from, Keypair::Generate().PublicKey(), Lamports(lamports))};
  return Transaction::Create(from, instructions, blockhash).Value();
}

// Starts `args` without a shell, stdout to `stdoutTo`; its pid, or -1.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, const fs::path& stdoutTo) {
  // These arrays hold pointers into the strings of `args` and `env`. Both are taken by value, so
  // the strings stay alive and unmoved until the spawn call has returned. The null pointers
  // appended below mark the end of each array.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptor 1 is standard output. The file is opened in the child, so the test's own output is
  // not touched.
  posix_spawn_file_actions_addopen(&actions, 1, stdoutTo.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn reports an error through its return value, and the pid is then not to be relied
  // on, hence the explicit -1.
  return spawned == 0 ? pid : -1;
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  return env;
}

// ---- the protocol against a wallet played by the test --------------------------------------------------------

// The wallet app is played here with the box vector's keys, so every answer, forged or not, can be made
// byte for byte. Links the wallet opens are recorded; answers go to the process's deep-link inbox.
class PhantomWalletProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs that go on at the same time apart. Removing the folder first
    // clears what an aborted run with the same id may have left.
    folder = fs::temp_directory_path() / ("vantry-phantom-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    files.emplace(folder);
    PhantomWalletSettings settings;
    settings.storage = &*files;
    settings.stateFile = "phantom-wallet.json";
    // The session key is normally not predictable. With this fixed one the connect link and the
    // sealed replies can be compared with constants.
    settings.newSessionKey = [] { return Filled(0x01); };
    wallet = std::make_unique<PhantomWallet>(OfflineRpc(), Cluster::Development, settings,
                                             [this](const std::string& url) { opened.push_back(url); });
  }
  void TearDown() override { fs::remove_all(folder); }

  static void Deliver(const std::string& url) { core::DeepLinkInbox::Main().Deliver(url); }

  // Logs in as `account`, with a session "s" sealed by the 0x02 wallet key.
  void ConnectAs(const PublicKey& account) {
    // The login has to be open before the reply is delivered. The task is finished as soon as
    // Deliver returns, with no pass of the main loop, so the result can be read at once.
    auto login = wallet->Login("");
    const nlohmann::json plain = {{"public_key", account.ToBase58()}, {"session", "s"}};
    Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, SealForDapp(walletKey, plain.dump())));
    ASSERT_TRUE(login.IsDone());
    auto result = login.Result();
    ASSERT_TRUE(result.Ok()) << result.Error();
  }

  // The transaction and session of the sign request the wallet opened last.
  std::pair<Transaction, std::string> OpenSignRequest() {
    const auto fields = QueryOf(opened.back());
    // The wallet app's view of the box: its own secret with the game's public key. The nonce
    // travels in the clear beside the payload, so both come from the link's fields.
    auto box = NaclBox::Create(Filled(0x01).PublicKey(), walletKey);
    auto plain = box->Open(*Base58::Decode(fields.at("payload")), *BoxNonce::FromBase58(fields.at("nonce")));
    EXPECT_TRUE(plain.has_value()) << "the sign request does not decrypt with the wallet's key";
    // After a failed decrypt the empty object stands in for the payload, so the JSON parser does
    // not throw on top of the failure already recorded.
    auto json = nlohmann::json::parse(plain.value_or(core::Bytes{'{', '}'}));
    return {Transaction::Parse(*Base58::Decode(json.value("transaction", ""))).Value(), json.value("session", "")};
  }

  // A sign answer carrying `wire` as the signed transaction, sealed by `sealer`.
  static std::string SignRedirect(const core::Bytes& wire, const X25519Keypair& sealer) {
    const nlohmann::json plain = {{"transaction", Base58::Encode(wire)}};
    // Each sign answer gets a fresh nonce, which is put in the link because the receiver needs it
    // to open the data.
    const BoxNonce nonce = BoxNonce::Random();
    auto box = NaclBox::Create(Filled(0x01).PublicKey(), sealer);
    return "vantry://onPhantomSigned?nonce=" + nonce.ToBase58() +
           "&data=" + Base58::Encode(box->Seal(core::ToBytes(plain.dump()), nonce));
  }

  X25519Keypair walletKey = Filled(0x02);
  fs::path folder;
  std::optional<core::DiskStorage> files;
  std::vector<std::string> opened;
  // Declared last, so it is destroyed first, while the storage and the list that its settings and
  // callback point to still exist.
  std::unique_ptr<PhantomWallet> wallet;
};

TEST_F(PhantomWalletProtocolTest, ConnectsThroughTheBoxKnownAnswer) {
  auto login = wallet->Login("the password is not used");
  ASSERT_EQ(opened.size(), 1u);
  // The whole link is compared, so the order of the fields and the escaping count. The dapp key in
  // it is the public half of the 0x01 secret from SetUp.
  EXPECT_EQ(opened[0],
            "https://phantom.app/ul/v1/connect?app_url=https%3A%2F%2Fvantry.game"
            "&dapp_encryption_public_key=C6cUahgsea11j7dTmSFiNydnaPG9kg7yPFagXqerHGnC"
            "&redirect_link=vantry%3A%2F%2FonPhantomConnected&cluster=devnet");
  EXPECT_FALSE(login.IsDone());
  EXPECT_TRUE(wallet->AwaitingReply());
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));
  ASSERT_TRUE(login.IsDone());
  auto result = login.Result();
  ASSERT_TRUE(result.Ok()) << result.Error();
  ASSERT_TRUE(result.Value().has_value());
  EXPECT_EQ(result.Value()->PublicKey.ToBase58(), "BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU");
  EXPECT_EQ(wallet->Account()->PublicKey, result.Value()->PublicKey);

  const fs::path stateFile = folder / "phantom-wallet.json";
  // The file holds the session token, so group and others get no access.
  EXPECT_EQ(fs::status(stateFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  auto state = nlohmann::json::parse(core::ReadWholeFile(stateFile).value_or("null"));
  // Equality of the whole object also shows what is not in the file: the secret of the session
  // key.
  EXPECT_EQ(state, (nlohmann::json{{"publicKey", "BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU"},
                                   {"session", "abc"},
                                   {"cluster", "devnet"},
                                   {"appUrl", "https://vantry.game"}}));
}

// Each answer either fails the login with a reason, or (empty reason) is ignored while the login waits on.
TEST_F(PhantomWalletProtocolTest, RefusesConnectAnswersItCannotTrust) {
  // The links name the 0x02 key as sender while the data is sealed with 0x04. The shared keys
  // differ, so authentication fails even though the plaintext is the right one.
  const std::string otherWallet = SealForDapp(Filled(0x04), KnownPlaintext);
  const struct {
    const char* name;
    std::string redirect;
    const char* reason;
  } cases[] = {
      {"sealed under another key", ConnectRedirect(KnownWalletKey, KnownNonce, otherWallet), "does not decrypt"},
      {"another nonce", ConnectRedirect(KnownWalletKey, BoxNonce::Random().ToBase58(), KnownData), "does not decrypt"},
      {"garbage data", ConnectRedirect(KnownWalletKey, KnownNonce, "3yZe7d"), "does not decrypt"},
      {"data not base58", ConnectRedirect(KnownWalletKey, KnownNonce, "0OIl"), "not base58"},
      {"low-order wallet key", ConnectRedirect("11111111111111111111111111111111", KnownNonce, KnownData), "low-order"},
      {"no data",
       "vantry://onPhantomConnected?phantom_encryption_public_key=" + std::string(KnownWalletKey) +
           "&nonce=" + KnownNonce,
       "no nonce or data"},
      {"no wallet key", "vantry://onPhantomConnected?nonce=" + std::string(KnownNonce) + "&data=" + KnownData,
       "no phantom_encryption_public_key"},
      {"repeated field", ConnectRedirect(KnownWalletKey, KnownNonce, KnownData) + "&data=" + otherWallet,
       "repeated field"},
      {"not JSON", ConnectRedirect(KnownWalletKey, KnownNonce, SealForDapp(walletKey, "hello")), "not a JSON object"},
      {"no account", ConnectRedirect(KnownWalletKey, KnownNonce, SealForDapp(walletKey, R"({"session":"abc"})")),
       "no valid public_key"},
      {"no session",
       ConnectRedirect(KnownWalletKey, KnownNonce,
                       SealForDapp(walletKey, R"({"public_key":"BSFtCudCd4pR4LSFqWPjbtXPKSNVbGkc35gRNdnqjMCU"})")),
       "no session"},
      {"the wallet's refusal", "vantry://onPhantomConnected?errorCode=4001&errorMessage=User+rejected+the+request.",
       "The wallet app refused: User rejected the request. (error 4001)"},
      {"another redirect path", "vantry://onPhantomSigned?nonce=" + std::string(KnownNonce) + "&data=" + KnownData, ""},
      {"a path of no request", "vantry://onSomethingElse?data=x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto login = wallet->Login("");
    Deliver(c.redirect);
    if (*c.reason) {
      ASSERT_TRUE(login.IsDone());
      auto result = login.Result();
      ASSERT_FALSE(result.Ok());
      EXPECT_NE(result.Error().find(c.reason), std::string::npos) << result.Error();
      EXPECT_FALSE(wallet->Account().has_value());
    } else {
      EXPECT_FALSE(login.IsDone());
      // The right answer still completes the same login, which shows that the ignored link did not
      // use up the request.
      Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));
      ASSERT_TRUE(login.IsDone());
      EXPECT_TRUE(login.Result().Ok());
    }
  }
}

TEST_F(PhantomWalletProtocolTest, OneRequestAtATimeAndAnAnswerNobodyWaitsForIsIgnored) {
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));  // before any request
  auto login = wallet->Login("");
  // The second request fails at once and leaves the first one waiting. One open request is what
  // lets an answer be matched, since the link itself carries no request number.
  auto second = wallet->Login("");
  ASSERT_TRUE(second.IsDone());
  EXPECT_NE(second.Result().Error().find("still answering"), std::string::npos);
  EXPECT_EQ(opened.size(), 1u) << "the second request must not reach the wallet app";
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));
  ASSERT_TRUE(login.IsDone());
  ASSERT_TRUE(login.Result().Ok());
  std::vector<std::string> errors;
  // Registered after the stray delivery at the top of the test, so the one error counted below can
  // come only from the repeat. It is removed before the checks because it writes into a local
  // vector.
  int receiver = core::Log::AddReceiver([&](const std::string& text, const std::string&, core::LogLevel level) {
    if (level == core::LogLevel::Error) errors.push_back(text);
  });
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));  // a repeat after it was answered
  core::Log::RemoveReceiver(receiver);
  EXPECT_FALSE(wallet->AwaitingReply());
  ASSERT_EQ(errors.size(), 1u) << "a refused reply is an error line, which the game shows as a notice";
  EXPECT_NE(errors[0].find("Refused a wallet reply no request is waiting for"), std::string::npos) << errors[0];
}

TEST_F(PhantomWalletProtocolTest, GivesUpWhenTheWalletDoesNotAnswer) {
  auto login = wallet->Login("");
  core::MainLoop::Main().RunOnce(LoopClock());
  // The limit is 120 s. The pass at 119 s must leave the login waiting, and 2 s more, at 121 s,
  // must end it. The clock is moved, so the test does not wait in real time.
  SkippedSeconds() += 119;
  core::MainLoop::Main().RunOnce(LoopClock());
  EXPECT_FALSE(login.IsDone());
  SkippedSeconds() += 2;
  core::MainLoop::Main().RunOnce(LoopClock());
  ASSERT_TRUE(login.IsDone());
  EXPECT_EQ(login.Result().Error(), "The wallet app did not answer within 120 s");
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));  // too late: ignored
  EXPECT_FALSE(wallet->Account().has_value());
  // A new request after the timeout shows that the expired one no longer blocks the wallet.
  auto again = wallet->Login("");
  Deliver(ConnectRedirect(KnownWalletKey, KnownNonce, KnownData));
  ASSERT_TRUE(again.IsDone());
  EXPECT_TRUE(again.Result().Ok());
}

TEST_F(PhantomWalletProtocolTest, SignRequestCarriesTheUnsignedTransactionAndSession) {
  const Keypair account = Keypair::Generate();
  ConnectAs(account.PublicKey());
  const Transaction asked = Transfer(account.PublicKey(), 1000);
  auto signing = wallet->SignTransaction(asked);
  const auto fields = QueryOf(opened.back());
  EXPECT_EQ(opened.back().rfind("https://phantom.app/ul/v1/signTransaction?", 0), 0u) << opened.back();
  EXPECT_EQ(fields.at("dapp_encryption_public_key"), "C6cUahgsea11j7dTmSFiNydnaPG9kg7yPFagXqerHGnC");
  EXPECT_EQ(fields.at("redirect_link"), "vantry://onPhantomSigned");
  auto [transaction, session] = OpenSignRequest();
  EXPECT_EQ(session, "s");
  // The message bytes are what gets signed, so equality here means the wallet app was asked to
  // sign exactly this transaction.
  EXPECT_EQ(transaction.MessageBytes(), asked.MessageBytes());
  EXPECT_FALSE(transaction.SignatureOf(account.PublicKey()).has_value()) << "the slot is sent empty";

  // The test now signs the decrypted copy in the role of the wallet app and sends it back. Account
  // and wallet key are different things: the account signs the transaction, the 0x02 key seals the
  // reply.
  ASSERT_TRUE(transaction.Sign(account));
  Deliver(SignRedirect(transaction.Serialize().Value(), walletKey));
  ASSERT_TRUE(signing.IsDone());
  auto result = signing.Result();
  ASSERT_TRUE(result.Ok()) << result.Error();
  EXPECT_TRUE(result->VerifySignatures());
  EXPECT_EQ(result->MessageBytes(), asked.MessageBytes());
}

// The wallet's answer to a sign request, altered in each way a peer (or a forger) could.
TEST_F(PhantomWalletProtocolTest, RefusesSignedTransactionsThatAreNotTheOneAsked) {
  const Keypair account = Keypair::Generate();
  ConnectAs(account.PublicKey());
  const X25519Keypair stranger = Filled(0x04);
  const struct {
    const char* name;
    // The callable takes the transaction by reference because several rows sign it before they
    // alter it.
    std::function<std::string(Transaction&)> answer;  // given the request's transaction
    const char* reason;
  } cases[] = {
      {"another message, properly signed",
       [&](Transaction&) {
         // The signature is valid and by the right account, but amount and receiver differ.
         // Verifying signatures alone would accept it, so the message has to be compared as well.
         Transaction other = Transfer(account.PublicKey(), 999999);
         EXPECT_TRUE(other.Sign(account));
         return SignRedirect(other.Serialize().Value(), walletKey);
       },
       "signed a different transaction"},
      {"a damaged signature",
       [&](Transaction& t) {
         EXPECT_TRUE(t.Sign(account));
         core::Bytes wire = t.Serialize().Value();
         // The first byte of the wire form is the signature count and the 64 signature bytes
         // follow. Offset 11 is thus byte 10 of the signature, and the message stays as asked.
         wire[1 + 10] ^= 0x40;
         return SignRedirect(wire, walletKey);
       },
       "does not verify"},
      {"a signature by another key",
       [&](Transaction& t) {
         // The slot is still empty, so serialising has to allow a missing signature. The forged 64
         // bytes are then written straight behind the count byte.
         core::Bytes wire = t.Serialize(Transaction::SignaturePolicy::AllowMissing).Value();
         const Signature forged = Keypair::Generate().Sign(t.MessageBytes());
         std::copy(forged.Raw().begin(), forged.Raw().end(), wire.begin() + 1);
         return SignRedirect(wire, walletKey);
       },
       "does not verify"},
      {"left unsigned",
       [&](Transaction& t) {
         return SignRedirect(t.Serialize(Transaction::SignaturePolicy::AllowMissing).Value(), walletKey);
       },
       "lacks the signature"},
      {"sealed under another key",
       [&](Transaction& t) {
         EXPECT_TRUE(t.Sign(account));
         return SignRedirect(t.Serialize().Value(), stranger);
       },
       "does not decrypt"},
      {"not a transaction", [&](Transaction&) { return SignRedirect(core::ToBytes("garbage"), walletKey); },
       "cannot be read"},
      {"the wallet's refusal",
       [&](Transaction&) {
         return std::string("vantry://onPhantomSigned?errorCode=-32003&errorMessage=Transaction+rejected");
       },
       "The wallet app refused: Transaction rejected (error -32003)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The session from ConnectAs serves all rows: a refused answer ends the request and not the
    // login, so the next one can be asked without connecting again.
    auto signing = wallet->SignTransaction(Transfer(account.PublicKey(), 1000));
    ASSERT_FALSE(signing.IsDone());
    auto request = OpenSignRequest().first;
    Deliver(c.answer(request));
    ASSERT_TRUE(signing.IsDone());
    auto result = signing.Result();
    ASSERT_FALSE(result.Ok());
    EXPECT_NE(result.Error().find(c.reason), std::string::npos) << result.Error();
  }
}

// ---- a game that is gone while the wallet app answers (a page, loaded again with the answer) ---------------

// Each wallet is one page load: its redirect link is the page's own address, its state goes to `kept`, and a
// "reload" is a new wallet restored from it. The wallet app is played with the box vector's keys.
class PhantomWalletAcrossLoadsTest : public ::testing::Test {
 protected:
  // The prefix ends in an open parameter. The answer's path becomes its value and the answer's
  // fields follow as further parameters of the page's address.
  static constexpr const char* Prefix = "https://game.test/play/?rpc=x&vantry-deeplink=";

  std::unique_ptr<PhantomWallet> Load() {
    PhantomWalletSettings settings;
    settings.redirectScheme = Prefix;
    settings.appUrl = "https://game.test/play/";
    settings.newSessionKey = [] { return Filled(0x01); };
    // Each call replaces the text kept before, so a reload starts from the newest state and not
    // from a history.
    settings.keep = [this](const std::string& state) { kept = state; };
    return std::make_unique<PhantomWallet>(OfflineRpc(), Cluster::Development, settings,
                                           [this](const std::string& url) { opened.push_back(url); });
  }
  // A new load with what the last one kept, `answer` delivered as the page's address. `gone`, the last
  // load's wallet, goes first, as the page's game does.
  std::unique_ptr<PhantomWallet> Reload(const std::string& answer, std::unique_ptr<PhantomWallet> gone = nullptr) {
    gone.reset();
    auto wallet = Load();
    // Restoring comes before the delivery: the request that waits for the answer is part of the
    // restored state, and without it the answer would be refused as unasked.
    EXPECT_TRUE(wallet->Restore(kept).Ok());
    if (!answer.empty()) core::DeepLinkInbox::Main().Deliver(answer);
    return wallet;
  }
  std::string Answer(const char* path, const std::string& query) const {
    // For the path onPhantomSigned and the query nonce=a, the address ends in
    // vantry-deeplink=onPhantomSigned&nonce=a.
    return Prefix + std::string(path) + "&" + query;
  }
  // A sign answer carrying `wire`, sealed by the 0x02 wallet for the 0x01 dapp key.
  std::string SignAnswer(const core::Bytes& wire, const X25519Keypair& sealer = Filled(0x02)) const {
    // The sealer defaults to the real wallet key, and a row that wants a forgery passes another
    // one.
    const nlohmann::json plain = {{"transaction", Base58::Encode(wire)}};
    const BoxNonce nonce = BoxNonce::Random();
    auto box = NaclBox::Create(Filled(0x01).PublicKey(), sealer);
    return Answer(PhantomWallet::SignedPath, "nonce=" + nonce.ToBase58() + "&data=" +
                                                 Base58::Encode(box->Seal(core::ToBytes(plain.dump()), nonce)));
  }
  // Logs in across a load as `account`; yields the wallet of the load that took the answer.
  std::unique_ptr<PhantomWallet> LoggedInAs(const PublicKey& account) {
    auto first = Load();
    auto login = first->Login("");  // the page leaves here: this task never resumes
    EXPECT_FALSE(login.IsDone());
    const nlohmann::json plain = {{"public_key", account.ToBase58()}, {"session", "s"}};
    auto second = Reload(Answer(PhantomWallet::ConnectedPath,
                                "phantom_encryption_public_key=" + std::string(KnownWalletKey) +
                                    "&nonce=" + KnownNonce + "&data=" + SealForDapp(Filled(0x02), plain.dump())));
    // The reply was already taken while the page loaded, so Resume has its outcome ready and does
    // not wait for the main loop.
    auto resuming = second->Resume();
    EXPECT_TRUE(resuming.IsDone());
    auto resumed = resuming.Result();
    EXPECT_TRUE(resumed.Ok()) << resumed.Error();
    return second;
  }

  std::string kept;
  std::vector<std::string> opened;
};

TEST_F(PhantomWalletAcrossLoadsTest, LogsInAndSignsAcrossPageLoadsAndRefusesASecondAnswer) {
  const Keypair account = Keypair::Generate();
  auto wallet = LoggedInAs(account.PublicKey());
  EXPECT_EQ(QueryOf(opened.at(0)).at("redirect_link"), std::string(Prefix) + "onPhantomConnected");
  auto login = wallet->Login("");  // the load that took the answer logs in without asking again
  ASSERT_TRUE(login.IsDone());
  ASSERT_TRUE(login.Result().Ok());
  EXPECT_EQ(login.Result().Value()->PublicKey, account.PublicKey());
  // The count is still one, the connect link of the first load, so this login was answered from
  // the restored session.
  EXPECT_EQ(opened.size(), 1u);

  const Transaction asked = Transfer(account.PublicKey(), 1000);
  auto signing = wallet->SignTransaction(asked);
  EXPECT_EQ(QueryOf(opened.back()).at("redirect_link"), std::string(Prefix) + "onPhantomSigned");
  // The state has to be stored before the link opens, because opening it may end the page and with
  // it the chance to store anything.
  EXPECT_NE(kept.find("\"pending\""), std::string::npos) << "kept before the wallet app opens";
  // The signature is made on a copy of the asked transaction, without opening the payload. The
  // protocol tests check the payload itself.
  Transaction signedByWallet = asked;
  ASSERT_TRUE(signedByWallet.Sign(account));
  const std::string answer = SignAnswer(signedByWallet.Serialize().Value());
  // The old wallet is moved in and destroyed there, so the answer can reach only the restored one.
  // The task `signing` is not read again.
  auto next = Reload(answer, std::move(wallet));
  auto resumed = next->Resume();
  ASSERT_TRUE(resumed.IsDone());
  auto result = resumed.Result();
  ASSERT_TRUE(result.Ok()) << result.Error();
  ASSERT_TRUE(result->signedTransaction.has_value());
  EXPECT_TRUE(result->signedTransaction->VerifySignatures());
  EXPECT_EQ(result->signedTransaction->MessageBytes(), asked.MessageBytes());
  EXPECT_EQ(kept.find("\"pending\""), std::string::npos) << "answered: nothing waits any more";

  // The same answer once more (a reload of that address, a replay): nothing waits for it.
  std::vector<std::string> errors;
  // The receiver must be in place before the reload, because the refusal is logged while Reload
  // delivers the answer.
  int receiver = core::Log::AddReceiver([&](const std::string& text, const std::string&, core::LogLevel level) {
    if (level == core::LogLevel::Error) errors.push_back(text);
  });
  auto again = Reload(answer, std::move(next));
  core::Log::RemoveReceiver(receiver);
  EXPECT_FALSE(again->RequestRestored());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Refused a wallet reply no request is waiting for: onPhantomSigned");
  // With nothing restored, Resume finishes at once with an error, so a caller does not wait for an
  // answer that cannot come.
  auto nothing = again->Resume();
  ASSERT_TRUE(nothing.IsDone());
  EXPECT_FALSE(nothing.Result().Ok());

  again->LogOut();
  EXPECT_EQ(kept, "") << "a log out forgets what was kept";
}

// What a restored sign request refuses, exactly as a live one does; a load without an answer gives up.
TEST_F(PhantomWalletAcrossLoadsTest, RefusesARestoredRequestsBadAnswers) {
  const Keypair account = Keypair::Generate();
  const struct {
    const char* name;
    std::function<std::string(const Transaction&)> answer;
    const char* reason;
  } cases[] = {
      {"the wallet's refusal",
       [&](const Transaction&) {
         return Answer(PhantomWallet::SignedPath, "errorCode=4001&errorMessage=User+rejected+the+request.");
       },
       "The wallet app refused: User rejected the request. (error 4001)"},
      {"a signature over other bytes",
       [&](const Transaction& t) {
         core::Bytes wire = t.Serialize(Transaction::SignaturePolicy::AllowMissing).Value();
         core::Bytes other = t.MessageBytes();
         // One flipped bit in the last message byte makes it another message. The account signs
         // that one, so the key is right and the signature is genuine but does not belong to the
         // bytes it is sent with.
         other.back() ^= 1;
         const Signature forged = account.Sign(other);
         std::copy(forged.Raw().begin(), forged.Raw().end(), wire.begin() + 1);
         return SignAnswer(wire);
       },
       "does not verify"},
      {"another transaction",
       [&](const Transaction&) {
         // Here the signature fits its own message, so the refusal must come from the comparison
         // with the transaction kept across the load.
         Transaction other = Transfer(account.PublicKey(), 5);
         EXPECT_TRUE(other.Sign(account));
         return SignAnswer(other.Serialize().Value());
       },
       "signed a different transaction"},
      {"sealed under another key",
       [&](const Transaction& t) {
         // The request's transaction is const in this table, unlike in the live one, so the row
         // signs a copy.
         Transaction copy = t;
         EXPECT_TRUE(copy.Sign(account));
         return SignAnswer(copy.Serialize().Value(), Filled(0x04));
       },
       "does not decrypt"},
      {"a repeated field", [&](const Transaction&) { return Answer(PhantomWallet::SignedPath, "nonce=a&nonce=b"); },
       "cannot be read"},
      {"no answer with the load", [&](const Transaction&) { return std::string(); }, "did not come back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row logs in anew, because its reload consumes the wallet and the request kept with it.
    auto wallet = LoggedInAs(account.PublicKey());
    const Transaction asked = Transfer(account.PublicKey(), 1000);
    auto signing = wallet->SignTransaction(asked);
    auto next = Reload(c.answer(asked), std::move(wallet));
    auto resuming = next->Resume();
    ASSERT_TRUE(resuming.IsDone());
    auto resumed = resuming.Result();
    ASSERT_FALSE(resumed.Ok());
    // The reasons are matched as parts of the text, so wording around them may change without
    // breaking the test.
    EXPECT_NE(resumed.Error().find(c.reason), std::string::npos) << resumed.Error();
    EXPECT_FALSE(next->AwaitingReply());
    EXPECT_TRUE(next->Account().has_value()) << "the session stays: the game goes on";
  }
}

TEST_F(PhantomWalletAcrossLoadsTest, RestoresNothingFromAStateItCannotRead) {
  const Keypair account = Keypair::Generate();
  auto wallet = LoggedInAs(account.PublicKey());
  // The open sign request puts both a session and a pending part into the kept state, so each row
  // has something to damage.
  auto signing = wallet->SignTransaction(Transfer(account.PublicKey(), 1000));
  auto good = nlohmann::json::parse(kept);
  const std::pair<const char*, std::function<void(nlohmann::json&)>> cases[] = {
      {"another cluster", [](nlohmann::json& j) { j["cluster"] = "mainnet-beta"; }},
      {"a short secret", [](nlohmann::json& j) { j["session"]["secret"] = "abc"; }},
      {"an account that is no key", [](nlohmann::json& j) { j["session"]["account"] = "0OIl"; }},
      {"no session token", [](nlohmann::json& j) { j["session"].erase("token"); }},
      {"a sign request without a session", [](nlohmann::json& j) { j.erase("session"); }},
      {"a transaction that does not parse", [](nlohmann::json& j) { j["pending"]["transaction"] = "2"; }},
      {"an unknown request", [](nlohmann::json& j) { j["pending"]["path"] = "onPhantomSomething"; }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    // Each row damages a fresh copy, so its fault is the only one in the state.
    nlohmann::json state = good;
    damage(state);
    auto next = Load();
    // Restoring is all or nothing. Even when only the pending part is damaged and the session is
    // still readable, neither an account nor a request may be left behind.
    EXPECT_FALSE(next->Restore(state.dump()).Ok());
    EXPECT_FALSE(next->Account().has_value());
    EXPECT_FALSE(next->RequestRestored());
  }
  EXPECT_FALSE(Load()->Restore("not json").Ok());
}

TEST_F(PhantomWalletProtocolTest, RefusesWhatItCannotAsk) {
  // No account is logged in yet, so the request ends before a link is opened.
  auto early = wallet->SignTransaction(Transfer(Keypair::Generate().PublicKey(), 1));
  ASSERT_TRUE(early.IsDone());
  EXPECT_EQ(early.Result().Error(), "no account is logged in");
  auto created = wallet->CreateAccount("");
  ASSERT_TRUE(created.IsDone());
  EXPECT_NE(created.Result().Error().find("Phantom app"), std::string::npos);

  ConnectAs(Keypair::Generate().PublicKey());
  const std::size_t before = opened.size();
  // The payer is a random key and the logged-in account does not appear among the signers, so its
  // signature would be of no use to this transaction.
  auto notOurs = wallet->SignTransaction(Transfer(Keypair::Generate().PublicKey(), 1));
  ASSERT_TRUE(notOurs.IsDone());
  EXPECT_NE(notOurs.Result().Error().find("does not need the signature"), std::string::npos);
  EXPECT_FALSE(wallet->OpenInWalletBrowser("javascript:alert(1)"));
  // Both refusals above must happen before a link is opened, so the count taken after the login
  // has not moved.
  EXPECT_EQ(opened.size(), before);
}

// ---- round trips with the dev node's wallet stand-in ------------------------------------------------------------

enum class Delivery { Socket, SchemeHandler };

// The stand-in (devnode/wallet-app) answers every link the wallet opens, as the Phantom app would, and hands
// the redirect back over a deep-link channel: directly, or through the game binary started as the URL
// scheme handler. The test's loop polls that channel into the inbox, like the game's frame loop.
class PhantomWalletStandInTest : public ::testing::TestWithParam<Delivery> {
 protected:
  // One node serves all tests of the suite, so its ledger carries over from test to test. The
  // wallet key does not: its file lies in the folder that SetUp clears.
  static void SetUpTestSuite() { node = std::make_unique<testing::DevNodeProcess>(); }
  static void TearDownTestSuite() { node.reset(); }

  void SetUp() override {
    folder = fs::temp_directory_path() / ("vantry-standin-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    socket = folder / "run" / "deeplink.sock";
    keypairFile = folder / "wallet.json";
    ASSERT_TRUE(channel.Listen(socket));
    files.emplace(folder);
    PhantomWalletSettings settings;
    settings.storage = &*files;
    settings.stateFile = "phantom-wallet.json";
    wallet = std::make_unique<PhantomWallet>(rpc, Cluster::Development, settings,
                                             [this](const std::string& url) { OpenWithStandIn(url); });
  }
  void TearDown() override {
    ReapStandIns(10);
    wallet.reset();
    fs::remove_all(folder);
  }

  // Runs as the wallet's link opener. It starts a process and returns without waiting for it; the
  // answer arrives later through Frame(). `reject` and `rewriteLink` are read anew for each link,
  // so a test can change them between requests.
  void OpenWithStandIn(const std::string& url) {
    std::vector<std::string> args = {(Repo / "devnode" / "wallet-app").string(), "--keypair", keypairFile.string(),
                                     "--rpc", node->Rpc()};
    if (reject) args.push_back("--reject");
    if (!browseLog.empty()) args.insert(args.end(), {"--browse-log", browseLog.string()});
    if (GetParam() == Delivery::Socket) {
      args.insert(args.end(), {"--socket", socket.string()});
    } else {
#ifdef VANTRY_GAME_BINARY
      args.insert(args.end(), {"--handler", VANTRY_GAME_BINARY});
#endif
    }
    args.push_back(rewriteLink ? rewriteLink(url) : url);
    Spawn(args);
  }

  // The handler finds the channel through the environment, as the desktop entry's `vantry %u` does.
  void Spawn(std::vector<std::string> args) {
    // The data and config directories point into the test folder, so a game binary started as
    // handler does not touch the user's own files. Inherited entries of these names, and those
    // starting with VANTRY_, are dropped below, because a name given twice would leave open which
    // value counts.
    std::vector<std::string> env = {"VANTRY_DEEPLINK_SOCKET=" + socket.string(),
                                    "XDG_DATA_HOME=" + (folder / "data").string(),
                                    "XDG_CONFIG_HOME=" + (folder / "config").string()};
    for (const std::string& entry : Environment()) {
      if (entry.rfind("VANTRY_", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0 &&
          entry.rfind("XDG_CONFIG_HOME=", 0) != 0)
        env.push_back(entry);
    }
    // The qualifier is needed: inside the class the name Spawn finds the member, which hides the
    // function of the namespace.
    const pid_t pid = chain::Spawn(args, env, "/dev/null");
    ASSERT_GT(pid, 0) << "cannot start " << args[0];
    // The pid is kept because a finished child stays a zombie until it has been waited for, which
    // ReapStandIns does.
    standIns.push_back(pid);
  }

  // One frame of the game's loop: redirects from the channel into the inbox, then the main loop.
  void Frame() {
    // Polling comes first, so a redirect that has arrived is already in the inbox when the main
    // loop runs in the same frame.
    channel.Poll([](const std::string& url) { core::DeepLinkInbox::Main().Deliver(url); });
    core::MainLoop::Main().RunOnce(LoopClock());
    // A short pause keeps the waiting loops from taking a whole processor core while adding little
    // delay.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }

  template <class T>
  T Run(core::Task<T> task, double seconds = 30) {
    // The deadline uses real time and not LoopClock(), so seconds skipped by other tests do not
    // shorten it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!task.IsDone() && std::chrono::steady_clock::now() < deadline) Frame();
    if (!task.IsDone()) {
      ADD_FAILURE() << "the task did not finish within " << seconds << " s";
      std::abort();  // its frame points into this test; nothing safe is left to do
    }
    return task.Result();
  }

  // Waits for every stand-in to exit (killing those still running after `seconds`); their exit codes.
  std::vector<int> ReapStandIns(double seconds) {
    std::vector<int> codes;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (pid_t pid : standIns) {
      int status = 0;
      while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
          ::kill(pid, SIGKILL);
          ::waitpid(pid, &status, 0);
          break;
        }
        Frame();
      }
      // A child ended by a signal, such as one killed at the deadline, has no exit code and is
      // reported as -1, which a check for 0 catches.
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    // The pids are no longer valid once waited for, and the system may reuse them. The empty list
    // also lets TearDown run after a test that has reaped by itself.
    standIns.clear();
    return codes;
  }

  // The wallet key the stand-in made (a Solana key file: 64 numbers).
  PublicKey StandInAccount() const {
    auto bytes =
        nlohmann::json::parse(core::ReadWholeFile(keypairFile).value_or("[]")).get<std::vector<std::uint8_t>>();
    return Keypair::FromSecretKey(bytes).Value().PublicKey();
  }

  void WaitUntilFinalized(const Signature& signature) {
    // The pauses add up to 300 × 20 ms = 6 s, with the time of the requests on top. A signature
    // the node does not know yet has an empty entry, so that is tested before the status is read.
    for (int i = 0; i < 300; ++i) {
      const std::vector<Signature> one = {signature};
      auto statuses = Run(rpc->GetSignatureStatuses(one));
      if (statuses.Ok() && statuses.result->value[0] && statuses.result->value[0]->confirmationStatus == "finalized")
        return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "not finalized: " << signature.ToBase58();
  }

  static inline std::unique_ptr<testing::DevNodeProcess> node;
  // The initialiser reads `node`, which works because SetUpTestSuite runs before the first fixture
  // object is built.
  std::shared_ptr<RpcClient> rpc = std::make_shared<RpcClient>(node->Rpc());
  fs::path folder, socket, keypairFile, browseLog;
  std::optional<core::DiskStorage> files;
  core::DeepLinkChannel channel;
  std::unique_ptr<PhantomWallet> wallet;
  std::vector<pid_t> standIns;
  bool reject = false;
  std::function<std::string(const std::string&)> rewriteLink;
};

TEST_P(PhantomWalletStandInTest, LogsInAndSignsATransferTheNodeAccepts) {
#ifndef VANTRY_GAME_BINARY
  if (GetParam() == Delivery::SchemeHandler) GTEST_SKIP() << "built without the game binary's path";
#endif
  auto login = Run(wallet->Login(""));
  ASSERT_TRUE(login.Ok()) << login.Error();
  ASSERT_TRUE(login.Value().has_value());
  const PublicKey account = StandInAccount();
  EXPECT_EQ(login.Value()->PublicKey, account);

  auto airdrop = Run(wallet->RequestAirdrop(Lamports(1'000'000'000)));
  ASSERT_TRUE(airdrop.Ok()) << airdrop.Error();
  // The transfer spends this airdrop, so it has to be final before the transfer is sent.
  WaitUntilFinalized(airdrop.Value());
  // A blockhash is accepted only for a limited time, so it is fetched after the wait and just
  // before the transaction is built.
  auto blockhash = Run(rpc->GetLatestBlockhash());
  ASSERT_TRUE(blockhash.Ok()) << blockhash.reason;
  const PublicKey receiver = Keypair::Generate().PublicKey();
  const std::vector<TransactionInstruction> transfer = {
      SystemProgram::Transfer(account, receiver, Lamports(100'000'000))};
  const Transaction asked = Transaction::Create(account, transfer, blockhash.result->value.blockhash).Value();

  auto signature = Run(wallet->SignAndSendTransaction(asked));
  ASSERT_TRUE(signature.Ok()) << signature.Error();
  // Checked against the message as asked, so the signature covers the same bytes that were handed
  // to the wallet.
  EXPECT_TRUE(Keypair::Verify(account, asked.MessageBytes(), signature.Value()));
  WaitUntilFinalized(signature.Value());
  auto balance = Run(rpc->GetBalance(receiver));
  ASSERT_TRUE(balance.Ok()) << balance.reason;
  // The receiver is a new key without a balance, so the amount must match exactly. The fee is paid
  // by the sender.
  EXPECT_EQ(balance.result->value.value, 100'000'000u);
  // Reaped here and not in TearDown, because the exit codes are part of the test.
  for (int code : ReapStandIns(10)) EXPECT_EQ(code, 0);
}

TEST_P(PhantomWalletStandInTest, TheWalletsRefusalCarriesItsMessage) {
  reject = true;
  auto refused = Run(wallet->Login(""));
  ASSERT_FALSE(refused.Ok());
  EXPECT_EQ(refused.Error(), "The wallet app refused: User rejected the request. (error 4001)");

  reject = false;
  // An accepted login has to come in between: signing needs a session, and StandInAccount() needs
  // the key file.
  ASSERT_TRUE(Run(wallet->Login("")).Ok());
  reject = true;
  auto signing = Run(wallet->SignTransaction(Transfer(StandInAccount(), 1)));
  ASSERT_FALSE(signing.Ok());
  EXPECT_EQ(signing.Error(), "The wallet app refused: User rejected the request. (error 4001)");
}

// A real wallet's answer, but to a connect from another key: it cannot be opened, so it is not taken.
TEST_P(PhantomWalletStandInTest, RefusesAnAnswerMeantForAnotherSession) {
  const std::string stranger = X25519Keypair::Generate().PublicKey().ToBase58();
  rewriteLink = [&](const std::string& url) {
    auto fields = QueryOf(url);
    std::string out = url;
    const std::string ours = fields.at("dapp_encryption_public_key");
    out.replace(out.find(ours), ours.size(), stranger);
    return out;
  };
  auto login = Run(wallet->Login(""));
  ASSERT_FALSE(login.Ok());
  EXPECT_NE(login.Error().find("does not decrypt"), std::string::npos) << login.Error();
  EXPECT_FALSE(wallet->Account().has_value());
}

// Becomes part of the test names, where googletest accepts letters, digits and underscores.
std::string DeliveryName(const ::testing::TestParamInfo<Delivery>& delivery) {
  return delivery.param == Delivery::Socket ? "Socket" : "SchemeHandler";
}
INSTANTIATE_TEST_SUITE_P(Delivery, PhantomWalletStandInTest,
                         ::testing::Values(Delivery::Socket, Delivery::SchemeHandler), DeliveryName);

// Browse needs no session; the stand-in reads the page back out of the link.
TEST(PhantomWalletBrowseTest, OpensThePageInTheWalletsBrowser) {
  std::vector<std::string> opened;
  PhantomWallet wallet(OfflineRpc(), Cluster::Main, PhantomWalletSettings{},
                       [&](const std::string& url) { opened.push_back(url); });
  // The page contains characters with a meaning in a link: a question mark, an ampersand, a space
  // and a hash sign. Unescaped, they would end the path or cut off the rest, so the whole page
  // must arrive as one path segment, with the space as %20.
  const std::string page = "https://jup.ag/swap/SOL-VNTY?inAmount=1&a=b c#top";
  ASSERT_TRUE(wallet.OpenInWalletBrowser(page));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0],
            "https://phantom.app/ul/browse/https%3A%2F%2Fjup.ag%2Fswap%2FSOL-VNTY%3FinAmount%3D1%26a%3Db%20c%23top"
            "?ref=https%3A%2F%2Fvantry.game");

  const fs::path out = fs::temp_directory_path() / ("vantry-browse-" + std::to_string(::getpid()) + ".json");
  const pid_t pid = Spawn({(Repo / "devnode" / "wallet-app").string(), opened[0]}, Environment(), out);
  ASSERT_GT(pid, 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Exceptions are switched off, so missing or broken output ends in a failed comparison and not
  // in an exception.
  auto answer = nlohmann::json::parse(core::ReadWholeFile(out).value_or("null"), nullptr, false);
  EXPECT_EQ(answer, (nlohmann::json{{"browse", page}}));
  fs::remove(out);
}

}  // namespace
}  // namespace vantry::chain
