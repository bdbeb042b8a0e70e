// The wallet holder and the transaction service against the dev node.
#include <gtest/gtest.h>

#include <filesystem>

#include "../support/DevNodeProcess.h"
#include "../support/LoopbackHttpServer.h"
#include "../support/SceneRunner.h"
#include "../support/TestFolder.h"
#include "chain/InGameWallet.h"
#include "chain/Keypair.h"
#include "core/DiskStorage.h"
#include "core/MemoryStorage.h"
#include "services/Messages.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry {
namespace {

using testing::DevNodeProcess;
using testing::SceneRunner;

// Runs the wallet holder and the transaction service against a node process that each fixture test
// starts, and judges them by the notices the runner collects, balances read over RPC and a counter
// of balance messages. Build wires a new scene on the test's folder, so calling it again acts as a
// restart that keeps only the files. A typical test logs in, waits for the counter to reach 1 when
// the airdrop is final, then transfers or follows a signature and waits again. The last test needs
// no fixture: a loopback server gives it one fixed reply.
class WalletServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vantry::testing::FreshTestFolder("vantry-wallet");
    files.emplace(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Builds the two services on a fresh scene against `node`.
  void Build(DevNodeProcess& node) {
    // Build can run several times in one test, and the waits compare against exact counts, so each
    // scene starts counting from zero.
    balanceChanged = 0;
    runner = std::make_unique<SceneRunner>();
    rpc = std::make_shared<chain::RpcClient>(node.Rpc());
    auto& services = runner->scene.CreateObject("Services");
    holder = &runner->scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
    transactions = &runner->scene.CreateObject("TransactionService", &services).AddComponent<TransactionService>();
    // The wallet is in place before Start. It writes through the fixture's storage, so a later
    // Build in the same test finds the keystore an earlier one left in the folder.
    holder->InGameWallet = std::make_shared<chain::InGameWallet>(rpc, chain::Cluster::Development, *files,
                                                                 "wallet.json", chain::KeystoreCost::Minimal());
    runner->Start();
    // Registered before any test logs in, so the message for the login's airdrop is counted too.
    runner->router->AddHandler(
        Handler<SolBalanceChangedMessage>::From([this](const SolBalanceChangedMessage&) { ++balanceChanged; }));
  }
  // Builds, logs in with the in-app wallet and waits for the login's airdrop to be final; the key.
  chain::PublicKey LogInFunded(DevNodeProcess& node) {
    Build(node);
    auto account = runner->Await(holder->Login(true));
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which a function
    // returning a key can't do. After a failed login the caller gets a default key and the test is
    // already marked failed.
    EXPECT_TRUE(account) << account.Error();
    EXPECT_TRUE(runner->RunUntil([&] { return balanceChanged == 1; }, 20)) << "the login's airdrop is final";
    return account ? account->PublicKey : chain::PublicKey();
  }
  // Balance in lamports, 1,000,000,000 to one SOL. A failed request fails the test and yields 0,
  // so the arithmetic in the callers still runs.
  std::uint64_t Balance(const chain::PublicKey& key) {
    auto b = runner->Await(rpc->GetBalance(key));
    EXPECT_TRUE(b) << b.reason;
    return b ? b.result->value.value : 0;
  }

  std::filesystem::path dir;
  // Optional because the storage needs the folder, which exists only once SetUp has run.
  std::optional<core::DiskStorage> files;
  std::unique_ptr<SceneRunner> runner;
  std::shared_ptr<chain::RpcClient> rpc;
  // Both pointers are null until Build and point into the current runner's scene; each Build
  // replaces them, so copies must not be kept across it.
  WalletHolderService* holder = nullptr;
  TransactionService* transactions = nullptr;
  int balanceChanged = 0;
};

TEST_F(WalletServicesTest, FirstLoginCreatesTheAccountAndAirdropsOnceAndTheNextLoginFindsIt) {
  DevNodeProcess node;
  Build(node);
  std::string key;
  // Before a login there is no key to give: the call reports false and the string stays empty.
  EXPECT_FALSE(holder->TryGetPhantomPublicKey(key));
  EXPECT_EQ(key, "");
  auto account = runner->Await(holder->Login(true));
  ASSERT_TRUE(account) << account.Error();
  // Counted as soon as Login returns, so the request has been announced by then; only its
  // finalization is left to wait for.
  EXPECT_EQ(runner->Count("Requesting airdrop"), 1u);
  ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged > 0; }, 20)) << "airdrop followed to finalized";
  EXPECT_EQ(runner->Count("Transaction finalized"), 1u);
  EXPECT_EQ(Balance(account->PublicKey), 1000000000u);
  ASSERT_TRUE(holder->TryGetPhantomPublicKey(key));
  EXPECT_EQ(key, account->PublicKey.ToBase58());
  // Masking with all permission bits and comparing for equality means that any group, other or
  // execute bit fails the test, not just a missing owner bit.
  EXPECT_EQ(std::filesystem::status(dir / "wallet.json").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  // Same data folder, new process state: the account is found, funded, and nothing is requested.
  Build(node);
  auto again = runner->Await(holder->Login(true));
  ASSERT_TRUE(again) << again.Error();
  EXPECT_EQ(again->PublicKey, account->PublicKey);
  EXPECT_EQ(runner->Count("Requesting airdrop"), 0u);
  // A condition that is never true makes RunUntil spend its whole time, which gives an unwanted
  // airdrop the chance to show up before the counter is checked.
  runner->RunUntil([] { return false; }, 1.2);
  EXPECT_EQ(balanceChanged, 0);
}

TEST_F(WalletServicesTest, WrongPasswordIsAClearErrorAndTheKeystoreIsLeftAsItIs) {
  DevNodeProcess node;
  Build(node);
  holder->Password = "right";
  ASSERT_TRUE(runner->Await(holder->Login(true)));
  // The write time is taken after the account exists; if it is equal later, the failed login did
  // not rewrite the file.
  auto before = std::filesystem::last_write_time(dir / "wallet.json");
  Build(node);
  holder->Password = "wrong";
  auto login = runner->Await(holder->Login(true));
  ASSERT_FALSE(login);
  EXPECT_NE(login.Error().find("could not be opened"), std::string::npos) << login.Error();
  EXPECT_EQ(std::filesystem::last_write_time(dir / "wallet.json"), before);
  // A third start with the right password shows that the keystore still opens after the refused
  // attempt.
  Build(node);
  holder->Password = "right";
  EXPECT_TRUE(runner->Await(holder->Login(true))) << "an account made with a password opens with it";
}

// The parameter chooses the node: true starts it with --legacy-rpc, false without flags.
class TransferTest : public WalletServicesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TransferTest, MovesExactlyATenthOfASolAndFollowsItToFinalized) {
  DevNodeProcess node(GetParam() ? std::vector<std::string>{"--legacy-rpc"} : std::vector<std::string>{});
  Build(node);
  auto account = runner->Await(holder->Login(true));
  ASSERT_TRUE(account) << account.Error();
  // The airdrop must be final first: the sender's balance is then settled, and the next message
  // can only come from the transfer.
  ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged == 1; }, 20));
  // A newly generated key has no balance, so what it holds at the end is exactly what was
  // transferred.
  auto receiver = chain::Keypair::Generate().PublicKey();
  std::uint64_t senderBefore = Balance(account->PublicKey);
  transactions->TransferSolanaToPubkey(receiver.ToBase58());
  ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged == 2; }, 20)) << "the transfer reaches finalized";
  EXPECT_EQ(Balance(receiver), 100000000u);
  // From an airdrop of 1,000,000,000 lamports this leaves 1,000,000,000 - 100,000,000 - 5,000 =
  // 899,995,000.
  EXPECT_EQ(Balance(account->PublicKey), senderBefore - 100000000u - 5000u) << "one signature's fee";
  // By now the transfer has needed a blockhash, so the client knows which of the two methods this
  // node answers.
  EXPECT_EQ(rpc->KnownBlockhashSource(), GetParam() ? chain::RpcClient::BlockhashSource::RecentBlockhash
                                                    : chain::RpcClient::BlockhashSource::LatestBlockhash);
}

INSTANTIATE_TEST_SUITE_P(LegacyAndCurrentNodes, TransferTest, ::testing::Bool());

TEST_F(WalletServicesTest, TransferWithoutABlockhashSaysSoAndSendsNothing) {
  DevNodeProcess node;
  Build(node);
  ASSERT_TRUE(runner->Await(holder->Login(true)));
  // Set only after the login, so that the transfer is what meets the failing blockhash request.
  node.AdminCall("POST", "/admin/fault", R"({"method":"getLatestBlockhash","httpStatus":500})");
  transactions->TransferSolanaToPubkey(chain::Keypair::Generate().PublicKey().ToBase58());
  ASSERT_TRUE(runner->RunUntil([&] { return runner->Count("Block hash null. Connected to internet?") == 1; }, 10));
}

TEST_F(WalletServicesTest, PollingOfAnUnknownSignatureGivesUpAfterThirtyTries) {
  DevNodeProcess node;
  Build(node);
  ASSERT_TRUE(runner->Await(holder->Login(true)));
  ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged == 1; }, 20));
  // The login's run has ended, so from here the list holds only the notices of the run started
  // below, which makes the exact total possible.
  runner->notices.clear();
  node.AdminCall("POST", "/admin/signatures/unknown", R"({"on":true})");
  // A signature followed without resend (a transfer is sent again while its blockhash lives: see below).
  auto airdrop = runner->Await(holder->BaseWallet->RequestAirdrop(chain::Lamports(5)));
  ASSERT_TRUE(airdrop) << airdrop.Error();
  transactions->CheckSignatureStatus(
      airdrop.Value().ToBase58(), [] {}, TransactionService::TransactionResult::finalized);
  // Frames as fast as they go: 30 pauses of 1.5 s of game time.
  ASSERT_TRUE(runner->RunUntil(
      [&] { return runner->Count("Tried 30 times. The transaction probably failed :( ") == 1; }, 60, false));
  for (int n = 1; n <= 30; ++n)
    EXPECT_EQ(runner->Count("Signature is not yet processed. Try: " + std::to_string(n) + ". Retry in 2 seconds."), 1u)
        << n;
  // Thirty retry notices and the final one for giving up: 30 + 1 = 31, with nothing else said.
  EXPECT_EQ(runner->notices.size(), 31u);
  EXPECT_EQ(balanceChanged, 1) << "no callback for a transaction that never showed up";
}

// The transfer is sent again until it lands (once) or can no longer land; an airdrop is followed until it
// lands or can no longer land, and never asked for again.
TEST_F(WalletServicesTest, TransfersAreSentAgainUntilTheyLandOrExpireAndAirdropsAreFollowedOnly) {
  const std::vector<std::string> fast = {"--confirm-ms", "50", "--finalize-ms", "150"};
  // Short-lived blockhashes, so that expiry comes within seconds.
  std::vector<std::string> flags = fast;
  flags.insert(flags.end(), {"--slot-ms", "20", "--blockhash-life", "30"});
  const std::string anySignature(64, '1');
  // A reply that looks like success and carries a signature although the node has carried nothing
  // out. The body is JSON inside a JSON string, hence the escaped quotes. The opening brace is cut
  // off with substr(1) where a method name is put in front.
  const std::string swallowed =
      R"({"httpStatus":200,"body":"{\"jsonrpc\":\"2.0\",\"id\":null,\"result\":\")" + anySignature + R"(\"}"})";
  const std::string expired = "The transaction expired before it landed; nothing was spent.";
  {
    SCOPED_TRACE("the first sends are dropped");
    DevNodeProcess node(fast);
    const chain::PublicKey player = LogInFunded(node);
    const std::uint64_t before = Balance(player);
    const auto receiver = chain::Keypair::Generate().PublicKey();
    // The first six sends are lost, so the transfer can land only if the service sends again at
    // least six times. The fault is set after the login has been funded.
    node.AdminCall("POST", "/admin/fault", R"({"method":"sendTransaction","drop":true,"times":6})");
    transactions->TransferSolanaToPubkey(receiver.ToBase58());
    ASSERT_TRUE(runner->RunUntil([&] { return balanceChanged == 2; }, 20)) << ::testing::PrintToString(runner->notices);
    // Had two sends been carried out, this would be 200,000,000.
    EXPECT_EQ(Balance(receiver), 100000000u) << "landed once";
    EXPECT_EQ(Balance(player), before - 100000000u - 5000u);
    EXPECT_EQ(runner->Count(expired), 0u);
  }
  {
    SCOPED_TRACE("every send is taken and dropped");
    DevNodeProcess node(flags);
    const chain::PublicKey player = LogInFunded(node);
    const std::uint64_t before = Balance(player);
    // The pieces join to {"method":"sendTransaction","httpStatus":200,"body":...}. With no "times"
    // given, the fault stays until it is cleared below.
    node.AdminCall("POST", "/admin/fault", R"({"method":"sendTransaction",)" + swallowed.substr(1));
    transactions->TransferSolanaToPubkey(chain::Keypair::Generate().PublicKey().ToBase58());
    EXPECT_TRUE(runner->RunUntil([&] { return runner->Count(expired) == 1; }, 20))
        << ::testing::PrintToString(runner->notices);
    // The run must end because the blockhash expired, not because it used up its tries.
    EXPECT_EQ(runner->Count("Tried 30 times. The transaction probably failed :( "), 0u);
    node.AdminCall("POST", "/admin/faults/clear");
    EXPECT_EQ(Balance(player), before) << "nothing was spent";
    // The one message is the login's; an expired transfer must not announce a changed balance.
    EXPECT_EQ(balanceChanged, 1);
  }
  {
    SCOPED_TRACE("the login's airdrop never lands");
    DevNodeProcess node(flags);
    // Build and not LogInFunded, which would wait for an airdrop that never lands; the fault also
    // has to be set between building and logging in.
    Build(node);
    // Once: a second request would be answered by the node for real and credit the wallet.
    node.AdminCall("POST", "/admin/fault", R"({"method":"requestAirdrop","times":1,)" + swallowed.substr(1));
    auto account = runner->Await(holder->Login(true));
    // The login itself succeeds: it does not depend on the airdrop landing.
    ASSERT_TRUE(account) << account.Error();
    EXPECT_TRUE(runner->RunUntil([&] { return runner->Count(expired) == 1; }, 20))
        << ::testing::PrintToString(runner->notices);
    EXPECT_EQ(runner->Count("Requesting airdrop"), 1u);
    EXPECT_EQ(Balance(account->PublicKey), 0u) << "the airdrop was not asked for again";
    EXPECT_EQ(balanceChanged, 0);
    // Polling runs as a scene routine, so a count of zero shows that nothing keeps asking after
    // the expiry.
    EXPECT_TRUE(runner->RunUntil([&] { return runner->scene.RoutineCount() == 0; }, 3, false)) << "the polling ended";
  }
}

TEST_F(WalletServicesTest, ConfirmedTargetIsMetOnTheFirstResponseAndEmptySignaturesStartNothing) {
  // Transactions are confirmed at once but final only after 60 s, longer than the waits below, so
  // the two targets can be told apart.
  DevNodeProcess node({"--confirm-ms", "0", "--finalize-ms", "60000"});
  Build(node);
  auto account = runner->Await(holder->Login(true));
  ASSERT_TRUE(account);
  int calls = 0;
  // A second airdrop, confirmed at once and final only after a minute.
  auto airdrop = runner->Await(holder->BaseWallet->RequestAirdrop(chain::Lamports(5)));
  ASSERT_TRUE(airdrop) << airdrop.Error();
  runner->RunUntil([] { return false; }, 0.1);
  runner->notices.clear();
  transactions->CheckSignatureStatus(
      airdrop.Value().ToBase58(), [&] { ++calls; }, TransactionService::TransactionResult::confirmed);
  runner->RunUntil([&] { return calls > 0; }, 5);
  // Running on for two seconds after the first call would expose a second one.
  runner->RunUntil([] { return false; }, 2);
  EXPECT_EQ(calls, 1);
  // Meeting the confirmed target gives this same notice. It can't come from the login's run, whose
  // airdrop is not final yet.
  EXPECT_EQ(runner->Count("Transaction finalized"), 1u);
  // With target finalized, a confirmed status is reported with its numbers and the run goes on.
  runner->notices.clear();
  transactions->CheckSignatureStatus(
      airdrop.Value().ToBase58(), [&] { ++calls; }, TransactionService::TransactionResult::finalized);
  runner->RunUntil([&] { return !runner->notices.empty(); }, 5);
  ASSERT_FALSE(runner->notices.empty());
  EXPECT_EQ(runner->notices[0].rfind("Signature result ", 0), 0u) << runner->notices[0];
  EXPECT_NE(runner->notices[0].find("/31 status: confirmed target: finalized"), std::string::npos)
      << runner->notices[0];
  // Still the one call from the confirmed run: a confirmed status does not satisfy the finalized
  // target.
  EXPECT_EQ(calls, 1);

  runner->notices.clear();
  transactions->CheckSignatureStatus(
      "", [&] { ++calls; }, TransactionService::TransactionResult::confirmed);
  // Checked with no frame run in between, so the empty signature is refused within the call
  // itself.
  EXPECT_EQ(runner->notices, (std::vector<std::string>{"Signature was empty: ."}));
  EXPECT_EQ(runner->scene.RoutineCount(), 2u) << "only the login's run and the finalized run above poll";
}

TEST(TransactionServiceTest, ATransactionThatLandedWithAnErrorIsNotReportedAsDone) {
  vantry::testing::LoopbackHttpServer node;
  // Each request to this path gets the same status: finalized, yet with an error set. The
  // confirmed target is therefore reached, and only the error can keep the callback from running.
  node.On("/", [](const vantry::testing::TestRequest&) {
    return vantry::testing::TestResponse{
        200,
        R"({"jsonrpc":"2.0","id":1,"result":{"context":{"slot":9},"value":[{"slot":9,"confirmations":null,)"
        R"("err":{"InstructionError":[0,{"Custom":1}]},"status":{"Err":{"InstructionError":[0,{"Custom":1}]}},)"
        R"("confirmationStatus":"finalized"}]}})",
        "application/json"};
  });
  // Declared before the runner and so destroyed after it, which keeps the storage alive for as
  // long as the wallet in the scene may use it.
  core::MemoryStorage noKeystore;
  SceneRunner runner;
  auto& holder = runner.scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
  auto& transactions = runner.scene.CreateObject("TransactionService").AddComponent<TransactionService>();
  holder.InGameWallet = std::make_shared<chain::InGameWallet>(std::make_shared<chain::RpcClient>(node.Url("/")),
                                                              chain::Cluster::Development, noKeystore, "wallet.json");
  // This test never logs in, so the active wallet is set by hand. The pointer does not own it; the
  // shared pointer in InGameWallet keeps it alive.
  holder.BaseWallet = holder.InGameWallet.get();
  runner.Start();
  int calls = 0;
  transactions.CheckSignatureStatus(
      chain::Keypair::Generate().Sign(core::ToBytes("x")).ToBase58(), [&] { ++calls; },
      TransactionService::TransactionResult::confirmed);
  ASSERT_TRUE(runner.RunUntil([&] { return !runner.notices.empty(); }, 5, false));
  runner.RunUntil([] { return false; }, 0.5, false);
  // Comparing the whole list shows that the error is passed on as the node gave it, and that no
  // success notice stands beside it.
  EXPECT_EQ(runner.notices,
            (std::vector<std::string>{"Transaction failed: {\"InstructionError\":[0,{\"Custom\":1}]}"}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(runner.scene.RoutineCount(), 0u);
}

}  // namespace
}  // namespace vantry
