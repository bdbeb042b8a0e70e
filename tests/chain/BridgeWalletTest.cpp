#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chain/BridgeWallet.h"
#include "chain/Keypair.h"
#include "chain/SystemProgram.h"
#include "core/MainLoop.h"

namespace vantry::chain {
namespace {

// A bridge whose replies the test gives, after the asking call has returned (as a page's promise would).
struct ScriptedBridge final : WalletBridge {
  struct Asked {
    std::string op;
    core::Bytes data;
    std::string chain;
    Done done;
  };
  std::vector<Asked>* asked;
  bool signs = true;
  explicit ScriptedBridge(std::vector<Asked>* log, bool signsAlone = true) : asked(log), signs(signsAlone) {}
  std::string Name() const override { return "Scripted"; }
  void Connect(const std::string& chain, bool silent, Done done) override {
    asked->push_back({silent ? "reconnect" : "connect", {}, chain, std::move(done)});
  }
  void SignTransaction(const core::Bytes& wire, const std::string& chain, Done done) override {
    asked->push_back({"sign", wire, chain, std::move(done)});
  }
  bool SignsWithoutSending() const override { return signs; }
  void SignAndSendTransaction(const core::Bytes& wire, const std::string& chain, Done done) override {
    asked->push_back({"send", wire, chain, std::move(done)});
  }
  void Disconnect() override { asked->push_back({"disconnect", {}, "", nullptr}); }
  void OnEnded(Ended e) override { *ended = std::move(e); }
  Ended* ended = nullptr;
};

Transaction Transfer(const PublicKey& from, Blockhash blockhash = Blockhash()) {
  const std::vector<TransactionInstruction> instructions = {
      SystemProgram::Transfer(from, PublicKey::FromBase58("11111111111111111111111111111112").value(), Lamports(5))};
  return Transaction::Create(from, instructions, blockhash).Value();
}

core::Bytes Wire(const Transaction& t) { return t.Serialize(Transaction::SignaturePolicy::AllowMissing).Value(); }

std::unique_ptr<ScriptedBridge> Bridge(std::vector<ScriptedBridge::Asked>* asked, bool signs,
                                       WalletBridge::Ended* ended) {
  auto bridge = std::make_unique<ScriptedBridge>(asked, signs);
  bridge->ended = ended;
  return bridge;
}

struct Fixture {
  std::vector<ScriptedBridge::Asked> asked;
  WalletBridge::Ended endedByWallet;  // what the bridge calls when the wallet ends the session
  Keypair key = Keypair::Generate();
  BridgeWallet wallet;
  // `signs`: the wallet offers signing alone; else it only signs and sends.
  explicit Fixture(bool signs = true)
      : wallet(std::make_shared<RpcClient>("http://127.0.0.1:9"), Cluster::Local,
               Bridge(&asked, signs, &endedByWallet)) {}

  template <class T>
  static T Finish(core::Task<T>& task) {
    EXPECT_TRUE(task.IsDone());
    return task.Result();
  }
  void Login() {
    auto task = wallet.Login("");
    asked.back().done(key.PublicKey().ToBytes());
    ASSERT_TRUE(Finish(task));
  }
};

TEST(BridgeWalletTest, ConnectTakesOnlyA32ByteKeyAndAsksForTheClusterChain) {
  struct Case {
    const char* what;
    std::function<core::Result<core::Bytes>(const PublicKey&)> reply;
    bool silent;
    std::optional<std::string> error;  // none: logged in (or, silent and empty, no account)
  };
  const std::vector<Case> cases = {
      {"the key", [](const PublicKey& k) { return k.ToBytes(); }, false, {}},
      {"31 bytes",
       [](const PublicKey& k) {
         core::Bytes b = k.ToBytes();
         b.pop_back();
         return b;
       },
       false, "not a 32-byte key"},
      {"33 bytes", [](const PublicKey&) { return core::Bytes(33, 7); }, false, "not a 32-byte key"},
      {"no account", [](const PublicKey&) { return core::Bytes(); }, false, "names no account"},
      {"no account, silently", [](const PublicKey&) { return core::Bytes(); }, true, {}},
      {"a refusal", [](const PublicKey&) -> core::Result<core::Bytes> { return core::Fail("User rejected"); }, false,
       "The wallet refused: User rejected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    auto task = c.silent ? f.wallet.Reconnect() : f.wallet.Login("");
    ASSERT_FALSE(task.IsDone()) << "waits for the wallet";
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0].chain, "solana:localnet");
    f.asked[0].done(c.reply(f.key.PublicKey()));
    auto result = Fixture::Finish(task);
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_NE(result.Error().find(*c.error), std::string::npos) << result.Error();
      EXPECT_FALSE(f.wallet.Account());
    } else {
      ASSERT_TRUE(result) << result.Error();
      EXPECT_EQ(result.Value().has_value(), !c.silent);
    }
  }
}

// One wallet answer to a request to sign: the reply, from the transaction asked for and the connected key,
// and the error it must end in (none: taken).
struct SignCase {
  const char* what;
  std::function<core::Result<core::Bytes>(const Transaction&, const Keypair&)> reply;
  std::optional<std::string> error;
};

core::Bytes SignedWire(const Transaction& t, const Keypair& k) {
  Transaction s = t;
  EXPECT_TRUE(s.Sign(k));
  return Wire(s);
}

// `t`'s message with its last byte flipped.
core::Bytes OtherBytes(const Transaction& t) {
  core::Bytes other = t.MessageBytes();
  other.back() ^= 0xff;
  return other;
}

template <class T>
void ExpectOutcome(const core::Result<T>& result, const std::optional<std::string>& error) {
  if (error) {
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().find(*error), std::string::npos) << result.Error();
  } else {
    ASSERT_TRUE(result) << result.Error();
  }
}

TEST(BridgeWalletTest, AfterASilentReconnectTheLoginAsksNothing) {
  Fixture f;
  auto silent = f.wallet.Reconnect();
  ASSERT_EQ(f.asked.back().op, "reconnect");
  f.asked.back().done(f.key.PublicKey().ToBytes());
  ASSERT_TRUE(Fixture::Finish(silent));
  auto login = f.wallet.Login("");
  ASSERT_TRUE(login.IsDone()) << "no second prompt";
  ASSERT_TRUE(login.Result());
  EXPECT_EQ(login.Result().Value()->PublicKey, f.key.PublicKey());
  EXPECT_EQ(f.asked.size(), 1u);
}

TEST(BridgeWalletTest, ASignedTransactionMustBeOursWithTheAccountsValidSignature) {
  const std::vector<SignCase> cases = {
      {"signed as asked", SignedWire, {}},
      {"returned unsigned", [](const Transaction& t, const Keypair&) { return Wire(t); }, "lacks the signature"},
      {"a signature over other bytes",
       [](const Transaction& t, const Keypair& k) {
         const core::Bytes wrong = k.Sign(OtherBytes(t)).ToBytes();
         core::Bytes wire = Wire(t);  // one slot: its count byte, then the account's 64 bytes
         std::copy(wrong.begin(), wrong.end(), wire.begin() + 1);
         return wire;
       },
       "does not verify"},
      {"another transaction, validly signed",
       [](const Transaction&, const Keypair& k) {
         Transaction other = Transfer(k.PublicKey(), Blockhash::FromBase58("11111111111111111111111111111112").value());
         EXPECT_TRUE(other.Sign(k));
         return Wire(other);
       },
       "signed a different transaction"},
      {"garbage",
       [](const Transaction&, const Keypair&) {
         return core::Bytes{1, 2, 3};
       },
       "cannot be read"},
      {"nothing", [](const Transaction&, const Keypair&) { return core::Bytes(); }, "cannot be read"},
      {"a refusal",
       [](const Transaction&, const Keypair&) -> core::Result<core::Bytes> { return core::Fail("Declined"); },
       "The wallet refused: Declined"},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.Login();
    const Transaction asked = Transfer(f.key.PublicKey());
    auto task = f.wallet.SignTransaction(asked);
    ASSERT_FALSE(task.IsDone());
    ASSERT_EQ(f.asked.back().op, "sign");
    EXPECT_EQ(f.asked.back().data, Wire(asked)) << "the whole wire transaction, slots included";
    f.asked.back().done(c.reply(asked, f.key));
    auto result = Fixture::Finish(task);
    ExpectOutcome(result, c.error);
    if (!c.error && result) {
      EXPECT_EQ(result.Value().MessageBytes(), asked.MessageBytes());
      EXPECT_TRUE(
          Keypair::Verify(f.key.PublicKey(), asked.MessageBytes(), *result.Value().SignatureOf(f.key.PublicKey())));
    }
    EXPECT_FALSE(f.wallet.Busy());
  }
}

TEST(BridgeWalletTest, SecondRepliesAndRepliesForAnAccountThatChangedAreRefused) {
  Fixture f;
  f.Login();
  const Transaction asked = Transfer(f.key.PublicKey());
  Transaction signedTx = asked;
  ASSERT_TRUE(signedTx.Sign(f.key));

  // A second reply to the same request lands nowhere.
  auto first = f.wallet.SignTransaction(asked);
  auto done = f.asked.back().done;
  done(Wire(signedTx));
  ASSERT_TRUE(Fixture::Finish(first));
  done(core::Bytes{9});

  // One request at a time.
  auto waiting = f.wallet.SignTransaction(asked);
  auto busy = f.wallet.SignTransaction(asked);
  ASSERT_TRUE(busy.IsDone());
  EXPECT_FALSE(busy.Result());

  // The wallet disconnected while it was asked: its late signature is not taken.
  f.wallet.Disconnect();
  f.asked[f.asked.size() - 2].done(Wire(signedTx));
  auto late = Fixture::Finish(waiting);
  ASSERT_FALSE(late);
  EXPECT_NE(late.Error().find("account changed"), std::string::npos) << late.Error();

  // A transaction the account need not sign never reaches the wallet.
  Fixture g;
  g.Login();
  const std::size_t before = g.asked.size();
  auto foreign = g.wallet.SignTransaction(Transfer(Keypair::Generate().PublicKey()));
  ASSERT_TRUE(foreign.IsDone());
  EXPECT_FALSE(foreign.Result());
  EXPECT_EQ(g.asked.size(), before);
}

TEST(BridgeWalletTest, AWalletThatSendsItselfMustReportTheAccountsSignatureOverOurMessage) {
  const std::vector<SignCase> cases = {
      {"the account's signature",
       [](const Transaction& t, const Keypair& k) { return k.Sign(t.MessageBytes()).ToBytes(); },
       {}},
      {"a signature over other bytes",
       [](const Transaction& t, const Keypair& k) { return k.Sign(OtherBytes(t)).ToBytes(); }, "sent something else"},
      {"another key's signature",
       [](const Transaction& t, const Keypair&) { return Keypair::Generate().Sign(t.MessageBytes()).ToBytes(); },
       "sent something else"},
      {"63 bytes",
       [](const Transaction& t, const Keypair& k) {
         core::Bytes b = k.Sign(t.MessageBytes()).ToBytes();
         b.pop_back();
         return b;
       },
       "not 64 bytes"},
      {"a signed transaction instead", SignedWire, "not 64 bytes"},
      {"a refusal",
       [](const Transaction&, const Keypair&) -> core::Result<core::Bytes> { return core::Fail("Declined"); },
       "The wallet refused: Declined"},
  };
  for (const SignCase& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(false);
    f.Login();
    ASSERT_TRUE(f.wallet.SendsItself());
    const Transaction asked = Transfer(f.key.PublicKey());
    // Through the game's one sending call: the wallet is asked to send, the node is never asked.
    auto task = f.wallet.SignAndSendTransaction(asked);
    ASSERT_FALSE(task.IsDone());
    ASSERT_EQ(f.asked.back().op, "send");
    EXPECT_EQ(f.asked.back().data, Wire(asked));
    f.asked.back().done(c.reply(asked, f.key));
    auto result = Fixture::Finish(task);
    ExpectOutcome(result, c.error);
    if (!c.error && result) {
      EXPECT_TRUE(Keypair::Verify(f.key.PublicKey(), asked.MessageBytes(), result.Value()));
    }
    EXPECT_FALSE(f.wallet.Busy());
  }

  // Signing alone is not offered by such a wallet, and never asked of it.
  Fixture f(false);
  f.Login();
  const std::size_t before = f.asked.size();
  auto alone = f.wallet.SignTransaction(Transfer(f.key.PublicKey()));
  ASSERT_TRUE(alone.IsDone());
  ASSERT_FALSE(alone.Result());
  EXPECT_EQ(f.asked.size(), before);
}

TEST(BridgeWalletTest, AWalletThatDoesNotAnswerIsGivenUpOnAndItsLateReplyDropped) {
  struct Case {
    const char* what;
    bool silent;
    double seconds;  // when the request is given up on
  };
  for (const Case& c : {Case{"a prompt", false, 120}, Case{"a silent reconnect", true, 10}}) {
    SCOPED_TRACE(c.what);
    Fixture f;
    core::MainLoop& loop = core::MainLoop::Main();
    const double start = loop.Now();
    auto task = c.silent ? f.wallet.Reconnect() : f.wallet.Login("");
    loop.RunOnce(start + c.seconds - 1);
    ASSERT_FALSE(task.IsDone()) << "still waiting";
    loop.RunOnce(start + c.seconds + 0.01);
    auto result = Fixture::Finish(task);
    ASSERT_FALSE(result);
    EXPECT_NE(result.Error().find("did not answer"), std::string::npos) << result.Error();
    EXPECT_EQ(result.Error().find("refused"), std::string::npos) << "the game gave up; the wallet refused nothing";
    EXPECT_FALSE(f.wallet.Busy()) << "the button works again";
    f.asked.back().done(f.key.PublicKey().ToBytes());  // the late answer
    EXPECT_FALSE(f.wallet.Account());
  }

  // A signature given up on is not taken when it comes.
  Fixture f;
  f.Login();
  const Transaction asked = Transfer(f.key.PublicKey());
  auto task = f.wallet.SignTransaction(asked);
  core::MainLoop::Main().RunOnce(core::MainLoop::Main().Now() + 121);
  ASSERT_FALSE(Fixture::Finish(task));
  Transaction signedTx = asked;
  ASSERT_TRUE(signedTx.Sign(f.key));
  f.asked.back().done(Wire(signedTx));
  auto again = f.wallet.SignTransaction(asked);
  ASSERT_FALSE(again.IsDone()) << "a new request is asked, not answered by the late reply";
  f.asked.back().done(Wire(signedTx));
  EXPECT_TRUE(Fixture::Finish(again));
}

TEST(BridgeWalletTest, TheWalletEndingTheSessionForgetsTheAccountAndRefusesWhatItStillAnswers) {
  Fixture f;
  std::vector<std::string> heard;
  f.wallet.OnEnded = [&heard](const std::string& reason) { heard.push_back(reason); };
  f.endedByWallet("before any login");
  EXPECT_TRUE(heard.empty()) << "no session, nothing to end";

  f.Login();
  const Transaction asked = Transfer(f.key.PublicKey());
  auto waiting = f.wallet.SignTransaction(asked);
  f.endedByWallet("the wallet switched to another account");
  ASSERT_EQ(heard, std::vector<std::string>{"the wallet switched to another account"});
  EXPECT_FALSE(f.wallet.Account());
  Transaction signedTx = asked;
  ASSERT_TRUE(signedTx.Sign(f.key));
  f.asked.back().done(Wire(signedTx));
  auto late = Fixture::Finish(waiting);
  ASSERT_FALSE(late);
  EXPECT_NE(late.Error().find("account changed"), std::string::npos) << late.Error();
  f.endedByWallet("again");
  EXPECT_EQ(heard.size(), 1u) << "one end per session";
}

}  // namespace
}  // namespace vantry::chain
