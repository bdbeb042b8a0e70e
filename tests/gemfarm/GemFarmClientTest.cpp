// GemFarmClient against the dev node and its seeded farm: queries, reads, a subscription and a send.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/DevNodeProcess.h"
#include "../support/SceneRunner.h"
#include "chain/Base64.h"
#include "chain/Keypair.h"
#include "chain/ProgramAddress.h"
#include "chain/ProgramIds.h"
#include "chain/StreamingRpcClient.h"
#include "chain/Transaction.h"
#include "gemfarm/GemFarmClient.h"
#include "gemfarm/GemFarmPDAHelper.h"
#include "gemfarm/GemFarmProgram.h"

namespace vantry::gemfarm {
namespace {

using chain::Commitment;
using nlohmann::json;
using testing::DevNodeProcess;
using testing::SceneRunner;

// Both addresses stay base58 text because the client's read and subscribe methods take strings and
// parse them themselves.
const std::string FarmAddress = "HBKYxnX9C98FNHqzXHzBiK7RW85bxmEoinVaMHmov3ac";
const std::string ProgramAddress = "farmL4xeBFVXJqtfxCzU9b28QACM7E2W2ctT6epAjvE";

// One node process serves the whole suite, while the runner, RPC client and farm client are made
// anew for each test. Accounts written by one test therefore stay visible to later ones, so the
// tests write to freshly generated addresses and avoid exact totals that another test could
// change.
class GemFarmClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { node = std::make_unique<DevNodeProcess>(); }
  static void TearDownTestSuite() { node.reset(); }
  // Injected faults live in the node, which outlasts a test. Clearing them here keeps a test that
  // stopped at a failed ASSERT from passing its fault on to the next one.
  void SetUp() override {
    node->AdminCall("POST", "/admin/faults/clear");
    runner.Start();
  }

  // Writes an account of the gem-farm program at `address` (empty data and no lamports delete it).
  static void PutAccount(const std::string& address, const core::Bytes& data, std::uint64_t lamports = 10000000) {
    const json body{{"address", address},
                    {"lamports", lamports},
                    {"data", chain::Base64::Encode(data)},
                    {"owner", ProgramAddress},
                    {"executable", false}};
    node->AdminCall("POST", "/admin/account", body.dump());
  }
  static std::string NewAddress() { return chain::Keypair::Generate().PublicKey().ToBase58(); }

  chain::Keypair Funded() {
    // The failure check below is an EXPECT because ASSERT returns without a value, which a
    // function returning a Keypair does not allow.
    chain::Keypair payer = chain::Keypair::Generate();
    auto airdrop = runner.Await(rpc->RequestAirdrop(payer.PublicKey(), chain::Lamports(1000000000)));
    EXPECT_TRUE(airdrop) << airdrop.reason;  // the node's reads show it at once
    return payer;
  }

  // The order matters: gtest runs SetUpTestSuite before it constructs the fixture, so `node`
  // exists when `rpc` reads its address, and `rpc` must be declared before `client`, which is
  // initialised from it. The null second argument leaves this client without streaming, which
  // reads and sends do not need.
  static inline std::unique_ptr<DevNodeProcess> node;
  SceneRunner runner;
  std::shared_ptr<chain::RpcClient> rpc = std::make_shared<chain::RpcClient>(node->Rpc());
  GemFarmClient client{rpc, nullptr, GemFarmPDAHelper::FarmProgramm};
};

TEST_F(GemFarmClientTest, FindsAndDecodesTheSeededFarmWithOneMemcmpFilter) {
  auto farms = runner.Await(client.GetFarmsAsync(ProgramAddress));
  ASSERT_TRUE(farms) << farms.Error();
  ASSERT_TRUE(farms->rpc) << farms->rpc.reason;
  // The raw request is what went to the node, so the filter and the commitment are checked as
  // transmitted and not as the client was asked for them.
  const json request = json::parse(farms->rpc.rawRequest);
  EXPECT_EQ(request["method"], "getProgramAccounts");
  EXPECT_EQ(request["params"][0], ProgramAddress);
  EXPECT_EQ(request["params"][1]["filters"], json::parse(R"([{"memcmp":{"offset":0,"bytes":"U2qzmZH87sw"}}])"))
      << "one filter, memcmp at 0, no data size";
  // No commitment was passed, so this pins the default.
  EXPECT_EQ(request["params"][1]["commitment"], "finalized");

  ASSERT_TRUE(farms->records);
  ASSERT_EQ(farms->records->size(), farms->rpc.result->size()) << "one entry per account, in the node's order";
  // A record does not hold its own address. It is found through the account at the same index of
  // the RPC result, which works only while both lists have the same length and order.
  std::optional<Farm> listed;
  for (std::size_t i = 0; i < farms->records->size(); ++i)
    if (farms->rpc.result->at(i).publicKey.ToBase58() == FarmAddress) listed = farms->records->at(i);
  ASSERT_TRUE(listed) << "the seeded farm is among the accounts";

  auto farm = runner.Await(client.GetFarmAsync(FarmAddress));
  ASSERT_TRUE(farm) << farm.Error();
  ASSERT_TRUE(farm->rpc) << farm->rpc.reason;
  ASSERT_TRUE(farm->record);
  // FindFarmAuthorityPDA writes the bump through its reference argument, so the address comparison
  // has to run before the bump comparison that follows it.
  std::uint8_t bump = 0;
  EXPECT_EQ(farm->record->FarmAuthority, GemFarmPDAHelper::FindFarmAuthorityPDA(bump));
  EXPECT_EQ(farm->record->FarmAuthorityBumpSeed[0], bump);
  EXPECT_EQ(farm->record->FarmAuthoritySeed, GemFarmPDAHelper::Farm);
  EXPECT_EQ(farm->record->Config.CooldownPeriodSec, 60u);
  EXPECT_EQ(farm->record->AuthorizedFunderCount, 1u);
  EXPECT_EQ(farm->record->RewardA.FixedRate.Schedule.BaseRate, 3u);
  EXPECT_TRUE(farm->record->RewardA.FixedRate.Schedule.Tier1);
  EXPECT_FALSE(farm->record->RewardA.FixedRate.Schedule.Tier2);
  // The count is compared with the listing and not with a fixed number, because another test in
  // this suite creates a farmer on the same node.
  EXPECT_EQ(farm->record->FarmerCount, listed->FarmerCount);
}

// Answers that carry no record, and what the client itself refuses.
TEST_F(GemFarmClientTest, GivesTheRpcResultWithoutRecordsWhereThereIsNothingToDecode) {
  // Three levels are told apart here: the operation succeeded, the RPC call succeeded, and the
  // node's answer holds no value. The record is empty because of the last one alone.
  const std::string empty = NewAddress();
  auto missing = runner.Await(client.GetFarmAsync(empty));
  ASSERT_TRUE(missing) << missing.Error();
  EXPECT_TRUE(missing->rpc) << "no account is a successful read";
  EXPECT_FALSE(missing->rpc.result->value);
  EXPECT_FALSE(missing->record);

  // The account exists, but its data starts with the Farm discriminator, so the Farmer read hands
  // back the raw account with no record instead of failing.
  auto wrongType = runner.Await(client.GetFarmerAsync(FarmAddress));
  ASSERT_TRUE(wrongType) << wrongType.Error();
  EXPECT_TRUE(wrongType->rpc.result->value);
  EXPECT_FALSE(wrongType->record) << "a Farm is no Farmer";

  auto noProofs = runner.Await(client.GetAuthorizationProofsAsync(ProgramAddress));
  ASSERT_TRUE(noProofs) << noProofs.Error();
  ASSERT_TRUE(noProofs->rpc) << noProofs->rpc.reason;
  EXPECT_TRUE(noProofs->rpc.result->empty());
  EXPECT_FALSE(noProofs->records) << "zero accounts give no list, not an empty one";
  EXPECT_NE(noProofs->rpc.rawRequest.find(R"("bytes":"8d9o3kZv4qC")"), std::string::npos) << noProofs->rpc.rawRequest;

  // The fault hits every getAccountInfo call until it is cleared. It has to be gone before the
  // truncated read below, which would otherwise fail at the RPC level and never get as far as
  // decoding.
  node->AdminCall("POST", "/admin/fault", R"({"method":"getAccountInfo","httpStatus":500})");
  auto failed = runner.Await(client.GetFarmAsync(FarmAddress));
  ASSERT_TRUE(failed) << "a failed call is handed on, not an error of the client";
  EXPECT_FALSE(failed->rpc);
  EXPECT_FALSE(failed->rpc.reason.empty());
  EXPECT_FALSE(failed->record);
  node->AdminCall("POST", "/admin/faults/clear");

  // A Farm discriminator over too few bytes does not decode; the operation fails with the reason.
  const std::string truncated = NewAddress();
  // Eight discriminator bytes plus 32 zeros make 40 bytes: enough to be recognised as a Farm, but
  // ending long before its last field.
  core::Bytes cut(Farm::ACCOUNT_DISCRIMINATOR_BYTES.begin(), Farm::ACCOUNT_DISCRIMINATOR_BYTES.end());
  cut.resize(40, 0);
  PutAccount(truncated, cut);
  auto bad = runner.Await(client.GetFarmAsync(truncated));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.Error().find("out of range"), std::string::npos) << bad.Error();

  // Neither text can be parsed as a key: the first contains spaces, and the second consists of the
  // four characters that base58 leaves out. The operation itself fails, so there is no RPC result
  // to look at.
  EXPECT_FALSE(runner.Await(client.GetFarmAsync("not a key")));
  EXPECT_FALSE(runner.Await(client.GetFarmsAsync("0OIl")));
}

TEST_F(GemFarmClientTest, NotificationsReachTheCallbackOnTheStreamingThreadInOrder) {
  // The fixture's client has no streaming connection, so this test builds one of its own over the
  // node's WebSocket address.
  auto streaming = std::make_shared<chain::StreamingRpcClient>(node->Ws());
  GemFarmClient live(rpc, streaming, GemFarmPDAHelper::FarmProgramm);
  auto seeded = runner.Await(rpc->GetAccountInfo(*chain::PublicKey::FromBase58(FarmAddress)));
  ASSERT_TRUE(seeded && seeded.result->value) << seeded.reason;
  // The seeded farm's real bytes serve as the valid record written below. The first element of the
  // data pair is the base64 text.
  const core::Bytes farmBytes = *chain::Base64::Decode(seeded.result->value->data[0]);

  // Holds a copy of what one callback received, so that the assertions can run later on the test
  // thread.
  struct Seen {
    bool hasValue;
    std::optional<Farm> record;
    std::thread::id thread;
  };
  // Guards `seen`, which the streaming thread fills while the test thread polls its size.
  std::mutex mutex;
  std::vector<Seen> seen;
  const std::string address = NewAddress();
  // The subscription is awaited before the first write, so that write cannot be missed. Processed
  // is the earliest commitment level, which keeps the waits below short.
  auto handle = runner.Await(live.SubscribeFarmAsync(
      address,
      [&](const chain::SubscriptionState& state, const chain::AccountInfoResponse& notification,
          const std::optional<Farm>& record) {
        std::lock_guard lock(mutex);
        EXPECT_EQ(state.account.ToBase58(), address);
        seen.push_back({notification.value.has_value(), record, std::this_thread::get_id()});
      },
      Commitment::Processed));
  ASSERT_TRUE(handle) << handle.reason;
  // The lock is held just for reading the size. Keeping it while the runner waits would block the
  // callback that the wait depends on.
  auto count = [&] {
    std::lock_guard lock(mutex);
    return seen.size();
  };

  // A farm; then a Farm discriminator over 20 bytes, which does not decode and never reaches the
  // callback; then another type's bytes; then the account is deleted.
  PutAccount(address, farmBytes);
  ASSERT_TRUE(runner.RunUntil([&] { return count() == 1; }, 10));
  // This write cannot be waited for, since it causes no callback. If it did reach the callback,
  // the total would end at four and the size check below would fail.
  core::Bytes cut(farmBytes.begin(), farmBytes.begin() + 20);
  PutAccount(address, cut);
  // Sixteen bytes of 7 do not match the Farm discriminator. That counts as another type, not as a
  // failed decode, so the callback runs with an account but no record.
  PutAccount(address, core::Bytes(16, 7));
  ASSERT_TRUE(runner.RunUntil([&] { return count() == 2; }, 10));
  PutAccount(address, {}, 0);
  ASSERT_TRUE(runner.RunUntil([&] { return count() == 3; }, 10));
  // The condition is never true, so this just lets the time run out and gives a stray fourth
  // notification the chance to show up.
  runner.RunUntil([] { return false; }, 0.3);
  EXPECT_TRUE(streaming->Unsubscribe(*handle.result));

  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].hasValue);
  ASSERT_TRUE(seen[0].record);
  EXPECT_EQ(seen[0].record, Farm::Deserialize(farmBytes).Value());
  EXPECT_TRUE(seen[1].hasValue);
  EXPECT_FALSE(seen[1].record) << "another type's data";
  EXPECT_FALSE(seen[2].hasValue);
  EXPECT_FALSE(seen[2].record) << "a notification without an account";
  for (const Seen& s : seen) EXPECT_NE(s.thread, std::this_thread::get_id()) << "called on the streaming thread";

  // Without a streaming client the subscription comes back as a failed result, before the null
  // callback could matter.
  GemFarmClient noStreaming(rpc, nullptr, GemFarmPDAHelper::FarmProgramm);
  EXPECT_FALSE(runner.Await(noStreaming.SubscribeFarmAsync(address, nullptr)));
}

// Funds a new payer, creates its farmer account, then refreshes it and takes the sent transaction
// apart to see exactly what was signed and transmitted.
TEST_F(GemFarmClientTest, SendsRefreshFarmerAsTheOnlyInstructionSignedByTheFeePayer) {
  const chain::Keypair payer = Funded();
  std::uint8_t bump = 0;
  const auto farmer = GemFarmPDAHelper::FindFarmerPDA(payer.PublicKey(), bump);
  ASSERT_TRUE(farmer);
  std::vector<chain::PublicKey> askedFor;
  // Records each key the client asks a signature for, so the test can tell how often it asked and
  // for whom.
  auto sign = [&](core::ByteView message, const chain::PublicKey& signer) -> core::Result<chain::Signature> {
    askedFor.push_back(signer);
    return payer.Sign(message);
  };

  // The program refreshes only a farmer that exists: InitFarmer makes it, and its vault in the farm's bank.
  auto farm = runner.Await(client.GetFarmAsync(GemFarmPDAHelper::Farm.ToBase58(), Commitment::Confirmed));
  ASSERT_TRUE(farm && farm->record);
  const auto bankProgram = chain::PublicKey::Literal("bankHHdqMuaaST4qQk6mkzxGeKPHWmqdgor6Gs8r88m");
  const std::string vaultSeed = "vault";
  // Seed order is part of the address: the word, then the bank, then the farmer's identity, all
  // under the bank program. Any other order derives a different vault.
  auto vault = chain::FindProgramAddress(
      {core::ByteView(reinterpret_cast<const std::uint8_t*>(vaultSeed.data()), vaultSeed.size()),
       farm->record->Bank.View(), payer.PublicKey().View()},
      bankProgram);
  ASSERT_TRUE(vault);
  InitFarmerAccounts init;
  init.Farm = GemFarmPDAHelper::Farm;
  init.Farmer = *farmer;
  // Identity, payer and fee payer are the same key, so the single signing callback can cover every
  // signature that InitFarmer needs.
  init.Identity = payer.PublicKey();
  init.Bank = farm->record->Bank;
  init.Vault = vault->address;
  init.GemBank = bankProgram;
  init.Payer = payer.PublicKey();
  init.FeeAcc = GemFarmPDAHelper::FarmProgramm;
  init.SystemProgram = chain::programs::System;
  auto created =
      runner.Await(client.SendInitFarmerAsync(init, payer.PublicKey(), sign, GemFarmPDAHelper::FarmProgramm));
  ASSERT_TRUE(created) << created.reason;
  // A successful send returns just the signature. The account shows up once the node has processed
  // the transaction, so it is polled at the earliest commitment.
  ASSERT_TRUE(runner.RunUntil(
      [&] {
        auto read = runner.Await(client.GetFarmerAsync(farmer->ToBase58(), Commitment::Processed));
        return read && read->record;
      },
      10))
      << "the node made the farmer account";
  // Drops the signer recorded for InitFarmer, so that the check below counts the refresh alone.
  askedFor.clear();

  RefreshFarmerAccounts accounts;
  accounts.Farm = GemFarmPDAHelper::Farm;
  accounts.Farmer = *farmer;
  accounts.Identity = payer.PublicKey();

  auto sent = runner.Await(
      client.SendRefreshFarmerAsync(accounts, bump, payer.PublicKey(), sign, GemFarmPDAHelper::FarmProgramm));
  ASSERT_TRUE(sent) << sent.reason;
  EXPECT_EQ(askedFor, std::vector<chain::PublicKey>{payer.PublicKey()});
  const json request = json::parse(sent.rawRequest);
  EXPECT_EQ(request["method"], "sendTransaction");
  EXPECT_EQ(request["params"][1]["preflightCommitment"], "finalized");
  auto wire = chain::Base64::Decode(request["params"][0].get<std::string>());
  ASSERT_TRUE(wire);
  auto transaction = chain::Transaction::Parse(*wire);
  ASSERT_TRUE(transaction) << transaction.Error();
  ASSERT_EQ(transaction->Signatures().size(), 1u);
  // A transaction is identified by its first signature, which is also what sendTransaction
  // returns.
  EXPECT_EQ(transaction->Id(), *sent.result);
  const chain::Message& message = transaction->Message();
  EXPECT_EQ(message.FeePayer(), payer.PublicKey());
  ASSERT_EQ(message.instructions.size(), 1u);
  EXPECT_EQ(message.accountKeys[message.instructions[0].programIdIndex], GemFarmPDAHelper::FarmProgramm);
  // Eight discriminator bytes and then the bump that FindFarmerPDA returned, 9 bytes in all.
  EXPECT_EQ(message.instructions[0].data, (core::Bytes{0xFF, 0x75, 0x38, 0xD3, 0x83, 0x80, 0xC1, 0x13, bump}));
  // The identity is also the fee payer and stands once in the message's key list, but the
  // instruction still has an index for each of its three accounts.
  EXPECT_EQ(message.instructions[0].accountIndices.size(), 3u);

  auto made = runner.Await(client.GetFarmerAsync(farmer->ToBase58(), Commitment::Processed));
  ASSERT_TRUE(made && made->record);
  EXPECT_EQ(made->record->Identity, payer.PublicKey());
  EXPECT_EQ(made->record->Farm, GemFarmPDAHelper::Farm);

  auto farmers = runner.Await(client.GetFarmersAsync(ProgramAddress, Commitment::Processed));
  ASSERT_TRUE(farmers && farmers->records) << (farmers ? farmers->rpc.reason : farmers.Error());
  EXPECT_EQ(json::parse(farmers->rpc.rawRequest)["params"][1]["filters"],
            json::parse(R"([{"memcmp":{"offset":0,"bytes":"jXX2LSteZVk"}}])"));
  bool listed = false;
  for (std::size_t i = 0; i < farmers->records->size(); ++i) {
    const auto& record = farmers->records->at(i);
    // An entry may have no record, so it is tested before its field is read. The |= keeps an
    // earlier match when later entries differ.
    listed |= farmers->rpc.result->at(i).publicKey == *farmer && record && record->Identity == payer.PublicKey();
  }
  EXPECT_TRUE(listed) << "the new farmer is among the program's farmers";
}

// Failures before anything is sent: the builder's, the signing callback's, a signature that does not
// verify. None of them reaches sendTransaction.
TEST_F(GemFarmClientTest, SendFailsWithTheReasonAndSendsNothingWhenBuildingOrSigningFails) {
  // This payer has no funds, which does not matter because no case gets as far as sending.
  const chain::Keypair payer = chain::Keypair::Generate();
  RefreshFarmerAccounts accounts;
  accounts.Farm = GemFarmPDAHelper::Farm;
  accounts.Identity = payer.PublicKey();
  int calls = 0;
  auto good = [&](core::ByteView message, const chain::PublicKey&) -> core::Result<chain::Signature> {
    ++calls;
    return payer.Sign(message);
  };
  // Farmer is still unset, so the builder fails first and names the field. The zero call count
  // shows that signing is not attempted after a failed build.
  auto unset =
      runner.Await(client.SendRefreshFarmerAsync(accounts, 1, payer.PublicKey(), good, GemFarmPDAHelper::FarmProgramm));
  EXPECT_FALSE(unset);
  EXPECT_NE(unset.reason.find("Farmer"), std::string::npos) << unset.reason;
  EXPECT_EQ(calls, 0);

  // With the last account set the instruction builds, so the cases below can fail only at signing.
  accounts.Farmer = chain::Keypair::Generate().PublicKey();
  struct Case {
    const char* name;
    GemFarmClient::SigningCallback sign;
    const char* reason;
  };
  // Produces a well-formed signature by the wrong key, which the client finds by checking it
  // against the fee payer before sending.
  const chain::Keypair stranger = chain::Keypair::Generate();
  const std::vector<Case> cases{
      {"refuses",
       [](core::ByteView, const chain::PublicKey&) -> core::Result<chain::Signature> {
         return core::Fail("user said no");
       },
       "user said no"},
      {"wrong key",
       [&](core::ByteView m, const chain::PublicKey&) -> core::Result<chain::Signature> { return stranger.Sign(m); },
       "was refused"},
      {"none given", nullptr, "no signing callback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sent = runner.Await(
        client.SendRefreshFarmerAsync(accounts, 1, payer.PublicKey(), c.sign, GemFarmPDAHelper::FarmProgramm));
    EXPECT_FALSE(sent);
    EXPECT_NE(sent.reason.find(c.reason), std::string::npos) << sent.reason;
    // The raw request would contain the method name if the transaction had gone out.
    EXPECT_EQ(sent.rawRequest.find("sendTransaction"), std::string::npos) << "nothing was sent";
  }
  EXPECT_TRUE(client.ProgramErrors().empty());
  EXPECT_TRUE(GemFarmClient::BuildErrorsDictionary().empty());
}

}  // namespace
}  // namespace vantry::gemfarm
