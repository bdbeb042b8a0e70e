// StakingService on a scene with the wallet services, against the dev node seen through a recording
// proxy (so the test sees exactly what was sent, and can cut the node off).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/LoopbackHttpServer.h"
#include "../support/SceneRunner.h"
#include "../support/TestFolder.h"
#include "chain/Base64.h"
#include "chain/InGameWallet.h"
#include "chain/Keystore.h"
#include "chain/Transaction.h"
#include "core/DiskStorage.h"
#include "core/Log.h"
#include "gemfarm/GemFarmPDAHelper.h"
#include "gemfarm/StakingService.h"
#include "services/Messages.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry::gemfarm {
namespace {

using nlohmann::json;
using testing::DevNodeProcess;
using testing::LoopbackHttpServer;
using testing::SceneRunner;

// Each test compares three records of the same action: the requests in `bodies`, the notices the
// runner collects for the player, and the log lines in `lines`. A request goes from the wallet's
// RPC client to the proxy, which stores the body and then either forwards it to the node or, with
// `cutOff` set, does not. `LogIn` has to come before any action that needs a wallet; it empties
// the notices and log lines but leaves `bodies` alone. `Sent` therefore picks out the
// sendTransaction requests, and a test that wants no traffic whatsoever clears `bodies` itself.
const std::string NoBlockHash = "Block hash null. Connected to internet?";
const std::string Refreshed = "Farm refreshed successfully.";

// GoogleTest builds a new fixture for each test, so recorded requests, log lines and the `cutOff`
// flag start from their initial values every time.
class StakingServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = vantry::testing::FreshTestFolder("vantry-staking");
    files.emplace(dir);
    proxy.On("/", [this](const testing::TestRequest& request) {
      {
        // The lock covers the append and is released before the call to the node, so a slow answer
        // does not block a test that is reading `bodies`.
        std::lock_guard lock(mutex);
        bodies.push_back(request.body);
      }
      // Checked after the body is stored: a request made while the node is cut off still shows up
      // in `bodies`, so an empty `Sent()` means that no send was even tried.
      if (cutOff) return testing::TestResponse{0, "", "text/plain", 0, true};
      // The node's own HTTP status is handed on with its answer, so the client sees a failure as
      // the node reported it.
      int status = 0;
      std::string answer = DevNodeProcess::HttpCall(node.Rpc(), "POST", "/", request.body, status);
      return testing::TestResponse{status, answer, "application/json"};
    });
    // Receivers see the main thread's lines only, and the log takes the first thread that touches it
    // as the main one: in a run of several suites that may have been a streaming client's thread.
    core::Log::SetMainThread(std::this_thread::get_id());
    logReceiver = core::Log::AddReceiver([this](const std::string& text, const std::string&, core::LogLevel level) {
      lines.push_back({text, level});
    });
    auto& services = runner.scene.CreateObject("Services");
    holder = &runner.scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
    runner.scene.CreateObject("TransactionService", &services).AddComponent<TransactionService>();
    staking = &runner.scene.CreateObject("StakingService", &services).AddComponent<StakingService>();
    // The wallet is in place before `runner.Start()`, and its RPC client knows the proxy's address
    // rather than the node's. A client built on `node.Rpc()` would bypass both the recording and
    // `cutOff`.
    holder->InGameWallet = std::make_shared<chain::InGameWallet>(std::make_shared<chain::RpcClient>(proxy.Url("/")),
                                                                 chain::Cluster::Development, *files, "wallet.json",
                                                                 chain::KeystoreCost::Minimal());
    runner.Start();
  }
  void TearDown() override {
    // The receiver captures `this`. Left registered, it would write into the `lines` of a
    // destroyed fixture as soon as a later test logged something.
    core::Log::RemoveReceiver(logReceiver);
    std::filesystem::remove_all(dir);
  }

  // Logs in, waits until a balance change is announced, then drops the notices and log lines of
  // the login so that a test's counts start at zero. A failed login is reported as a test failure
  // and gives a default key.
  chain::PublicKey LogIn() {
    int funded = 0;
    // Registered before `Login` starts, so a balance message that arrives while the login is still
    // being awaited is counted too.
    runner.router->AddHandler(
        Handler<SolBalanceChangedMessage>::From([&](const SolBalanceChangedMessage&) { ++funded; }));
    auto account = runner.Await(holder->Login(true));
    EXPECT_TRUE(account) << account.Error();
    EXPECT_TRUE(runner.RunUntil([&] { return funded > 0; }, 20)) << "the airdrop reaches finalized";
    runner.notices.clear();
    lines.clear();
    return account ? account->PublicKey : chain::PublicKey{};
  }

  // The transactions that went out through sendTransaction, parsed from their wire bytes.
  std::vector<chain::Transaction> Sent() {
    // Holds every attempt in the order it reached the proxy, including those the node refused. The
    // list grows over the whole test, so callers compare totals, not differences.
    std::lock_guard lock(mutex);
    std::vector<chain::Transaction> sent;
    for (const std::string& body : bodies) {
      // With exceptions switched off, a body that is not JSON gives a discarded value and is
      // skipped instead of ending the test with a throw.
      const json request = json::parse(body, nullptr, false);
      if (request.is_discarded() || request.value("method", "") != "sendTransaction") continue;
      auto wire = chain::Base64::Decode(request["params"][0].get<std::string>());
      // A failed Base64 decode is turned into a failed parse result, so the one expectation below
      // reports both kinds of damage.
      auto transaction =
          wire ? chain::Transaction::Parse(*wire) : core::Result<chain::Transaction>(core::Fail("base64"));
      EXPECT_TRUE(transaction) << transaction.Error();
      // A transaction that does not parse is left out after being reported, so the size of the
      // result can be lower than the number of sends.
      if (transaction) sent.push_back(transaction.Value());
    }
    return sent;
  }
  // Counts whole-line matches, not substrings: a line with anything added to `text` does not
  // count.
  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    for (const auto& line : lines) n += line.first == text;
    return n;
  }
  // The assignment binds last, so each line adds 1 if its level is Error or Exception and 0
  // otherwise.
  std::size_t Errors() const {
    std::size_t n = 0;
    for (const auto& line : lines)
      n += line.second == core::LogLevel::Error || line.second == core::LogLevel::Exception;
    return n;
  }

  DevNodeProcess node;
  LoopbackHttpServer proxy;
  std::mutex mutex;
  std::vector<std::string> bodies;
  // Atomic because the test sets it while the proxy's handler may be reading it.
  std::atomic<bool> cutOff{false};
  std::filesystem::path dir;
  // Optional because the folder it works in is not known until `SetUp`.
  std::optional<core::DiskStorage> files;
  std::vector<std::pair<std::string, core::LogLevel>> lines;
  core::Log::ReceiverId logReceiver = 0;
  // Declared after the storage, the proxy and the node, so it is destroyed before them and the
  // scene does not outlive what its wallet was given.
  SceneRunner runner;
  // Both pointers are borrowed from components of the scene; the fixture does not delete them.
  WalletHolderService* holder = nullptr;
  StakingService* staking = nullptr;
};

// A new wallet has no farmer account, which the program refuses to refresh: the first refresh sends
// InitFarmer first and refreshes once that is confirmed.
TEST_F(StakingServiceTest, RefreshSendsOneNineByteRefreshFarmerSignedOnlyByTheFeePayerAndLogsOnceConfirmed) {
  const chain::PublicKey wallet = LogIn();
  std::uint8_t bump = 0;
  // Derived here from the wallet's key alone, independently of the service. The address and `bump`
  // are what the sent instruction is checked against below.
  const auto farmer = GemFarmPDAHelper::FindFarmerPDA(wallet, bump);
  ASSERT_TRUE(farmer);

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    // A new block hash, or the second refresh would be the very same transaction (a duplicate).
    if (round == 2) node.AdminCall("POST", "/admin/blockhash/expire");
    // This form hands nothing back to wait on, so the log line written after confirmation serves
    // as the signal. Its count is cumulative: round 1 waits for 1, round 2 for 2.
    staking->RefreshFarm();
    ASSERT_TRUE(runner.RunUntil([&] { return Count(Refreshed) == static_cast<std::size_t>(round); }, 20))
        << "confirmed";
    const auto sent = Sent();
    // Round 1 ends with two transactions (InitFarmer and a refresh), round 2 with three. A second
    // InitFarmer would make it four.
    ASSERT_EQ(sent.size(), static_cast<std::size_t>(round + 1)) << "the farmer, then one refresh a round";
    if (round == 1) {
      const chain::Message& init = sent.front().Message();
      ASSERT_EQ(init.instructions.size(), 1u);
      EXPECT_EQ(init.instructions[0].data, (core::Bytes{0x39, 0x85, 0x5B, 0x92, 0x25, 0x03, 0xD6, 0xDF}))
          << "InitFarmer";
      EXPECT_EQ(init.instructions[0].accountIndices.size(), 9u);
    }
    const chain::Transaction& transaction = sent.back();
    ASSERT_EQ(transaction.Signatures().size(), 1u);
    EXPECT_TRUE(transaction.VerifySignatures());
    const chain::Message& message = transaction.Message();
    EXPECT_EQ(message.FeePayer(), wallet);
    ASSERT_EQ(message.instructions.size(), 1u);
    const chain::CompiledInstruction& refresh = message.instructions[0];
    // A compiled instruction holds positions in the message's `accountKeys`, not keys, so the
    // program and each account are looked up through that table before comparing.
    EXPECT_EQ(message.accountKeys[refresh.programIdIndex], GemFarmPDAHelper::FarmProgramm);
    // Eight fixed bytes, then the bump as the ninth; comparing the whole vector also rules out
    // anything after it.
    EXPECT_EQ(refresh.data, (core::Bytes{0xFF, 0x75, 0x38, 0xD3, 0x83, 0x80, 0xC1, 0x13, bump}))
        << "same bump each time";
    ASSERT_EQ(refresh.accountIndices.size(), 3u);
    EXPECT_EQ(message.accountKeys[refresh.accountIndices[0]], GemFarmPDAHelper::Farm);
    EXPECT_EQ(message.accountKeys[refresh.accountIndices[1]], *farmer) << "same farmer address each time";
    EXPECT_EQ(message.accountKeys[refresh.accountIndices[2]], wallet);
    EXPECT_TRUE(message.IsWritable(refresh.accountIndices[0]));
    EXPECT_TRUE(message.IsWritable(refresh.accountIndices[1]));
  }
  // Asks the node itself, so the farmer is shown to exist on the chain and to belong to the farm
  // program, not merely to have been requested.
  auto made = runner.Await(holder->BaseWallet->ActiveRpcClient().GetAccountInfo(*farmer));
  ASSERT_TRUE(made && made.result->value) << "the farmer account exists";
  EXPECT_EQ(made.result->value->owner, GemFarmPDAHelper::FarmProgramm.ToBase58());
  EXPECT_EQ(Count(Refreshed), 2u);
  EXPECT_EQ(Errors(), 0u);
  EXPECT_EQ(runner.Count("Transaction finalized"), 3u) << "the polling's notice for the farmer and each refresh";
  EXPECT_EQ(runner.Count("Farm refreshed"), 2u) << "the player is told, not only the log";

  // A refresh the node has already seen (the same transaction sent twice): one plain line, not its answer.
  runner.notices.clear();
  // The fault sets the node's answer to the send, so the duplicate case does not depend on two
  // refreshes landing on one block hash.
  node.AdminCall("POST", "/admin/fault",
                 R"({"method":"sendTransaction","error":{"code":-32002,"message":"Transaction simulation failed: )"
                 R"(This transaction has already been processed"}})");
  EXPECT_FALSE(runner.Await(staking->RefreshFarmAsync()));
  ASSERT_EQ(runner.notices.size(), 1u);
  EXPECT_EQ(runner.notices[0], "Farm refresh not sent: the same refresh was just sent");
}

TEST_F(StakingServiceTest, WithoutANodeTheOnlyVisibleEffectIsTheBlockHashNotice) {
  LogIn();
  // Set after the login, which needs the node for its airdrop.
  cutOff = true;
  auto signature = runner.Await(staking->RefreshFarmAsync());
  EXPECT_FALSE(signature);
  // The condition is never true, so the scene simply runs on for the given time and a late second
  // notice would still be caught.
  runner.RunUntil([] { return false; }, 0.5);
  EXPECT_EQ(runner.notices, std::vector<std::string>{NoBlockHash});
  EXPECT_EQ(Errors(), 0u) << "an error line would show a notice as well";
  EXPECT_TRUE(Sent().empty());
}

TEST_F(StakingServiceTest, ARefusedSendShowsTheWalletsReasonAndNobodyLoggedInSendsNothing) {
  // Run before `LogIn`, so there is no wallet: the action fails without a notice and without a
  // send.
  auto idle = runner.Await(staking->RefreshFarmAsync());
  EXPECT_FALSE(idle);
  EXPECT_TRUE(runner.notices.empty());
  EXPECT_TRUE(Sent().empty());

  LogIn();
  node.AdminCall("POST", "/admin/fault",
                 R"({"method":"sendTransaction","error":{"code":-32005,"message":"Node is behind by 42 slots"}})");
  auto refused = runner.Await(staking->RefreshFarmAsync());
  EXPECT_FALSE(refused);
  ASSERT_EQ(runner.notices.size(), 1u);
  // Looks for the node's reason inside the notice, leaving the wording around it free.
  EXPECT_NE(runner.notices[0].find("Node is behind by 42 slots"), std::string::npos) << runner.notices[0];
  runner.RunUntil([] { return false; }, 1);
  EXPECT_EQ(Count(Refreshed), 0u);
}

// A cluster without a farm: every action says so, and nothing is asked of the node or sent.
TEST_F(StakingServiceTest, WithoutAFarmEveryActionSaysSoAndNothingIsSent) {
  LogIn();
  staking->FarmAddress.reset();
  {
    // `LogIn` leaves its own requests behind. They are removed here, so whatever is found at the
    // end came from the actions.
    std::lock_guard lock(mutex);
    bodies.clear();
  }
  // Any well-formed key will do, since no action should get as far as using it.
  const chain::PublicKey mint = chain::PublicKey::Literal("So11111111111111111111111111111111111111112");
  // The actions return different types, some an optional-like result and some a plain bool; each
  // lambda reduces its own to whether it succeeded.
  const struct {
    const char* what;
    std::function<bool()> run;
  } actions[] = {
      {"refresh", [&] { return runner.Await(staking->RefreshFarmAsync()).has_value(); }},
      {"stake", [&] { return runner.Await(staking->StakeAsync(mint, mint)).has_value(); }},
      {"claim", [&] { return runner.Await(staking->ClaimAsync()).has_value(); }},
      {"unstake", [&] { return runner.Await(staking->UnstakeAsync()).has_value(); }},
      {"withdraw", [&] { return runner.Await(staking->WithdrawAsync(mint)).has_value(); }},
      {"withdraw all", [&] { return runner.Await(staking->WithdrawAllAsync()); }},
      {"make the farmer", [&] { return runner.Await(staking->EnsureFarmerAsync()); }},
  };
  for (const auto& action : actions) {
    runner.notices.clear();
    EXPECT_FALSE(action.run()) << action.what;
    EXPECT_EQ(runner.notices, std::vector<std::string>{StakingService::NoFarmNotice}) << action.what;
  }
  std::lock_guard lock(mutex);
  // Stricter than `Sent().empty()`: even a read, such as asking for a block hash, would fail here.
  EXPECT_TRUE(bodies.empty()) << "the node was asked: " << (bodies.empty() ? "" : bodies.front());
}

}  // namespace
}  // namespace vantry::gemfarm
