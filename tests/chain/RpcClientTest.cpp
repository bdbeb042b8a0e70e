// The RPC client against the real dev node: shapes, the blockhash fallback, a transfer followed to
// finalized, and the node's failure switches.
#include <gtest/gtest.h>

#include "RpcTestSupport.h"
#include "chain/Base64.h"
#include "chain/ProgramIds.h"
#include "chain/RpcClient.h"
#include "chain/RpcResponseParser.h"
#include "chain/SystemProgram.h"

namespace vantry::chain {
namespace {

using RpcClientTest = test::DevNodeSuite<test::DefaultNode>;
using RpcClientLegacyTest = test::DevNodeSuite<test::LegacyNode>;

// The largest 64-bit value, 2^64 - 1. A double cannot hold it exactly, so comparing a parsed field
// with it also shows that the number was not rounded on the way through JSON.
constexpr std::uint64_t MaxU64 = 18446744073709551615ull;

// The demo owner the dev node seeds with NFTs at start.
PublicKey DemoOwner(const testing::DevNodeProcess& node) {
  const std::string collection = node.AdminCall("GET", "/admin/collection");
  // The 13 is the length of the searched text, quotes and colon included, so the position lands on
  // the first character of the address. The next quote ends it.
  const auto at = collection.find("\"demoOwner\":\"") + 13;
  return PublicKey::FromBase58(collection.substr(at, collection.find('"', at) - at)).value_or(PublicKey());
}

// Results have two layers: the outer one tells whether the request worked, the inner value whether
// the account exists. A missing account is therefore a successful answer with an empty value, and
// the tests look at both.
TEST_F(RpcClientTest, AirdropThenAccountsInTheirWireShapes) {
  const Keypair fresh = Keypair::Generate();
  auto missing = rpc.Run(client.GetAccountInfo(fresh.PublicKey()));
  ASSERT_TRUE(missing.Ok()) << missing.reason;
  EXPECT_FALSE(missing.result->value) << "no account yet: success with no value";

  const Keypair funded = FundedKeypair(1500000000);
  auto balance = rpc.Run(client.GetBalance(funded.PublicKey()));
  ASSERT_TRUE(balance.Ok()) << balance.reason;
  EXPECT_EQ(balance.result->value, Lamports(1500000000));

  auto info = rpc.Run(client.GetAccountInfo(funded.PublicKey(), Commitment::Confirmed));
  ASSERT_TRUE(info.Ok()) << info.reason;
  ASSERT_TRUE(info.result->value);
  EXPECT_EQ(info.result->value->lamports, 1500000000u);
  EXPECT_EQ(info.result->value->owner, SystemProgram::Id.ToBase58());
  // Account data arrives as a pair of payload and encoding name. A plain funded account stores no
  // bytes, so the payload is empty while the encoding is still named.
  EXPECT_EQ(info.result->value->data, (std::vector<std::string>{"", "base64"}));
  EXPECT_EQ(info.result->value->rentEpoch, MaxU64);
  EXPECT_GT(info.result->slot, 0u);

  // Answers keep the order of the requested keys, and a missing account holds its place as an
  // empty entry. Dropping it would shift later accounts onto the wrong keys.
  auto both = rpc.Run(client.GetMultipleAccounts({funded.PublicKey(), fresh.PublicKey()}));
  ASSERT_TRUE(both.Ok()) << both.reason;
  ASSERT_EQ(both.result->value.size(), 2u);
  EXPECT_EQ(both.result->value[0]->lamports, 1500000000u);
  EXPECT_FALSE(both.result->value[1]);

  // 165 bytes is the size of a token account. Rent counts 128 bytes of overhead and two years at
  // 3480 lamports per byte-year: (165 + 128) * 3480 * 2 = 2039280.
  auto rent = rpc.Run(client.GetMinimumBalanceForRentExemption(165));
  ASSERT_TRUE(rent.Ok()) << rent.reason;
  EXPECT_EQ(rent.result->value, 2039280u) << "a token account's rent-exempt minimum";

  auto health = rpc.Run(client.GetHealth());
  EXPECT_EQ(health.result.value_or(""), "ok") << health.reason;
  auto version = rpc.Run(client.GetVersion());
  ASSERT_TRUE(version.Ok()) << version.reason;
  EXPECT_FALSE(version.result->solanaCore.empty());
}

// Reads the same token accounts by two routes, once parsed by the node and once as raw bytes
// picked by filters, so that each route checks the other.
TEST_F(RpcClientTest, TokenAccountsJsonParsedAndProgramAccountsByMemcmp) {
  const PublicKey owner = DemoOwner(*node);
  auto tokens = rpc.Run(client.GetTokenAccountsByOwner(owner, programs::Token));
  ASSERT_TRUE(tokens.Ok()) << tokens.reason;
  ASSERT_FALSE(tokens.result->value.empty()) << "the node seeds NFTs for the demo owner";
  for (const TokenAccount& t : tokens.result->value) {
    EXPECT_TRUE(PublicKey::FromBase58(t.PublicKey)) << t.PublicKey;
    EXPECT_TRUE(PublicKey::FromBase58(t.Info.mint)) << t.Info.mint;
    EXPECT_EQ(t.Info.owner, owner.ToBase58());
    EXPECT_FALSE(t.Info.tokenAmount.amount.empty());
    EXPECT_EQ(t.lamports, 2039280u);
  }

  // The same accounts through getProgramAccounts: token-account size, owner at byte 32.
  const std::vector<AccountFilter> filters{AccountFilter::DataSize(165), AccountFilter::Memcmp(32, owner.ToBytes())};
  // An account must pass both filters. The mint fills bytes 0 to 31 of a token account and the
  // owner bytes 32 to 63, hence the offset of 32.
  auto raw = rpc.Run(client.GetProgramAccounts(programs::Token, filters));
  ASSERT_TRUE(raw.Ok()) << raw.reason;
  EXPECT_EQ(raw.result->size(), tokens.result->value.size());
  for (const ProgramAccount& a : *raw.result) {
    auto data = Base64::Decode(a.account.data.at(0));
    // The size has to be asserted before the next line, which reads 32 bytes starting at offset 32
    // without a bounds check of its own.
    ASSERT_TRUE(data && data->size() == 165);
    EXPECT_TRUE(std::equal(owner.Raw().begin(), owner.Raw().end(), data->begin() + 32));
  }

  // An owner without token accounts gives a successful, empty list and not an error.
  auto none = rpc.Run(client.GetTokenAccountsByOwner(Keypair::Generate().PublicKey(), programs::Token));
  ASSERT_TRUE(none.Ok()) << none.reason;
  EXPECT_TRUE(none.result->value.empty());
}

// The client remembers which blockhash method the node supports, so the order of calls matters:
// the first one discovers the source, the second must go straight to it, and the later ones run
// with faults switched on.
TEST_F(RpcClientTest, RecentBlockhashFallsBackWhenTheNodeRemovedIt) {
  auto first = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(first.Ok()) << first.reason;
  EXPECT_EQ(client.KnownBlockhashSource(), RpcClient::BlockhashSource::LatestBlockhash);
  EXPECT_EQ(first.result->value.lamportsPerSignature, Lamports(5000));
  EXPECT_TRUE(first.result->value.lastValidBlockHeight);
  // The latest-blockhash answer carries no fee, so the client asks for it with a second request.
  // The raw texts of the result cover that exchange too, which lets the test see where the 5000
  // came from.
  EXPECT_NE(first.rawRequest.find("getFeeForMessage"), std::string::npos);
  EXPECT_NE(first.rawResponse.find("\"value\":5000"), std::string::npos)
      << "the fee is the node's: " << first.rawResponse;
  auto valid = rpc.Run(client.IsBlockhashValid(first.result->value.blockhash));
  EXPECT_TRUE(valid.Ok() && valid.result->value) << valid.reason;

  auto second = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(second.Ok()) << second.reason;
  EXPECT_EQ(second.rawRequest.find("getRecentBlockhash"), std::string::npos) << "remembered: " << second.rawRequest;

  // A node that cannot price the probe message still yields a blockhash, with the usual fee.
  Fault(R"({"method":"getFeeForMessage","error":{"code":-32601,"message":"Method not found"}})");
  // The fault has no "times" count and so stays active. The 5000 expected here is the client's own
  // default, since the node now refuses to give a price.
  auto unpriced = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(unpriced.Ok()) << unpriced.reason;
  EXPECT_EQ(unpriced.result->value.lamportsPerSignature, Lamports(5000));

  // Without a blockhash there is no result, and the successor's failure says why.
  Fault(R"({"method":"getLatestBlockhash","httpStatus":500})");
  auto failed = rpc.Run(client.GetRecentBlockhash());
  EXPECT_FALSE(failed.Ok());
  EXPECT_FALSE(failed.result);
  EXPECT_EQ(failed.httpStatus, 500);
}

// The mirror case: the older method answers, so the client must settle on it and never send the
// newer one. Its answer includes the fee, and both methods must name the same blockhash.
TEST_F(RpcClientLegacyTest, RecentBlockhashFromANodeThatStillHasIt) {
  auto r = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(r.Ok()) << r.reason;
  EXPECT_EQ(client.KnownBlockhashSource(), RpcClient::BlockhashSource::RecentBlockhash);
  EXPECT_EQ(r.result->value.lamportsPerSignature, Lamports(5000));
  EXPECT_EQ(r.rawRequest.find("getLatestBlockhash"), std::string::npos) << r.rawRequest;
  auto latest = rpc.Run(client.GetLatestBlockhash());
  ASSERT_TRUE(latest.Ok()) << latest.reason;
  EXPECT_EQ(latest.result->value.blockhash, r.result->value.blockhash);
}

// Follows one transfer through its whole life. The blockhash is fetched before the transaction is
// built because it is part of the signed message, and signing must come before sending.
TEST_F(RpcClientTest, TransferIsSentAndFollowedToFinalized) {
  const Keypair payer = FundedKeypair(2000000000);
  const Keypair receiver = Keypair::Generate();
  auto blockhash = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(blockhash.Ok()) << blockhash.reason;
  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(payer.PublicKey(), receiver.PublicKey(), Lamports(100000000))};
  auto transaction = Transaction::Create(payer.PublicKey(), transfer, blockhash.result->value.blockhash);
  ASSERT_TRUE(transaction.Ok()) << transaction.Error();
  ASSERT_TRUE(transaction.Value().Sign(payer).Ok());

  auto sent = rpc.Run(client.SendTransaction(transaction.Value()));
  ASSERT_TRUE(sent.Ok()) << sent.reason;
  // A transaction's id is its first signature, so it is known before sending, and the node must
  // answer with the same one.
  EXPECT_EQ(*sent.result, *transaction.Value().Id());
  const auto levels = WaitForLevel(*sent.result, Commitment::Finalized);
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.back(), "finalized");
  // There are three levels: processed, confirmed and finalized. Polling can miss an early one, so
  // the test bounds the count and fixes just the last level.
  EXPECT_LE(levels.size(), 3u);

  auto received = rpc.Run(client.GetBalance(receiver.PublicKey()));
  // The fallback value turns a failed request into a mismatch here instead of a read from an empty
  // optional.
  EXPECT_EQ(received.result.value_or(ResponseValue<Lamports>{}).value, Lamports(100000000));
  auto paid = rpc.Run(client.GetBalance(payer.PublicKey()));
  // The payer loses the amount and the fee for one signature: 2000000000 - 100000000 - 5000 =
  // 1899995000.
  EXPECT_EQ(paid.result.value_or(ResponseValue<Lamports>{}).value, Lamports(2000000000 - 100000000 - 5000));
}

// The node simulates a transaction before accepting it. A refusal comes back as an RPC error whose
// data holds the simulation, and this test reads the cause from there.
TEST_F(RpcClientTest, FailedPreflightCarriesTheSimulation) {
  const Keypair broke = Keypair::Generate();  // no lamports to pay the fee
  auto blockhash = rpc.Run(client.GetLatestBlockhash());
  ASSERT_TRUE(blockhash.Ok()) << blockhash.reason;
  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(broke.PublicKey(), Keypair::Generate().PublicKey(), Lamports(1))};
  auto transaction = Transaction::Create(broke.PublicKey(), transfer, blockhash.result->value.blockhash);
  ASSERT_TRUE(transaction.Ok() && transaction.Value().Sign(broke).Ok());

  auto sent = rpc.Run(client.SendTransaction(transaction.Value()));
  EXPECT_FALSE(sent.Ok());
  EXPECT_EQ(sent.errorCode, -32002);
  EXPECT_NE(sent.reason.find("simulation failed"), std::string::npos) << sent.reason;
  auto simulation = RpcResponseParser::SimulationData(sent.errorData);
  ASSERT_TRUE(simulation) << sent.errorData;
  EXPECT_FALSE(simulation->err.empty());

  // Simulating the same bytes directly is a successful request even though the transaction fails.
  // The failure sits inside the value and must match the one reported when sending.
  auto simulated = rpc.Run(client.SimulateTransaction(*transaction.Value().Serialize()));
  ASSERT_TRUE(simulated.Ok()) << simulated.reason;
  EXPECT_EQ(simulated.result->value.err, simulation->err);

  // This copy is never signed, so the client refuses it by itself. The empty raw request is the
  // proof that it stopped before any network traffic.
  auto unsent = Transaction::Create(broke.PublicKey(), transfer, blockhash.result->value.blockhash);
  auto refused = rpc.Run(client.SendTransaction(unsent.Value()));
  EXPECT_FALSE(refused.Ok());
  EXPECT_NE(refused.reason.find("cannot be sent"), std::string::npos) << refused.reason;
  EXPECT_TRUE(refused.rawRequest.empty()) << "nothing reaches the node";
}

TEST_F(RpcClientTest, ExpiredBlockhashIsRefusedBeforeSending) {
  // 10000000 lamports easily cover the 1000 sent and the 5000 fee, so a lack of funds cannot be
  // what makes the node refuse.
  const Keypair payer = FundedKeypair(10000000);
  auto blockhash = rpc.Run(client.GetRecentBlockhash());
  ASSERT_TRUE(blockhash.Ok()) << blockhash.reason;
  // The hash is expired after it was fetched and before it is used, which gives a correctly signed
  // transaction with a stale blockhash.
  node->AdminCall("POST", "/admin/blockhash/expire");
  auto valid = rpc.Run(client.IsBlockhashValid(blockhash.result->value.blockhash));
  ASSERT_TRUE(valid.Ok()) << valid.reason;
  EXPECT_FALSE(valid.result->value);

  const TransactionInstruction transfer[] = {
      SystemProgram::Transfer(payer.PublicKey(), Keypair::Generate().PublicKey(), Lamports(1000))};
  auto transaction = Transaction::Create(payer.PublicKey(), transfer, blockhash.result->value.blockhash);
  ASSERT_TRUE(transaction.Ok() && transaction.Value().Sign(payer).Ok());
  auto sent = rpc.Run(client.SendTransaction(transaction.Value()));
  EXPECT_FALSE(sent.Ok());
  EXPECT_EQ(sent.errorCode, -32002);
  auto simulation = RpcResponseParser::SimulationData(sent.errorData);
  ASSERT_TRUE(simulation) << sent.errorData;
  // The error is kept as raw JSON text, so a plain string keeps its quotes.
  EXPECT_EQ(simulation->err, R"("BlockhashNotFound")");
}

// Runs different kinds of failure through one request and checks that they stay distinguishable.
// An HTTP error has its status and no code, malformed JSON has status 200 and no code, a node
// error has status 200 and a code, and a dropped connection has status 0.
TEST_F(RpcClientTest, NodeFaultsAreFailuresWithReasons) {
  struct Case {
    const char* name;
    std::string fault;
    long status;
    // Empty unless the node answered with a JSON-RPC error object, which is different from an
    // error code of zero.
    std::optional<std::int64_t> code;
    std::string reasonPart;
  };
  const Case cases[] = {
      {"server error", R"({"method":"getBalance","httpStatus":500,"body":"upstream broke","times":1})", 500,
       std::nullopt, "HTTP status 500"},
      {"malformed JSON", R"({"method":"getBalance","malformed":true,"times":1})", 200, std::nullopt, "not JSON"},
      {"node unhealthy",
       R"({"method":"getBalance","error":{"code":-32005,"message":"Node is behind by 42 slots","data":{"numSlotsBehind":42}},"times":1})",
       200, -32005, "Node is behind by 42 slots"},
      // Not one-shot: libcurl retries once on a fresh connection when a reused one dies unanswered.
      {"dropped connection", R"({"method":"getBalance","drop":true})", 0, std::nullopt, "no answer"},
  };
  for (const Case& c : cases) {
    Fault(c.fault);
    auto r = rpc.Run(client.GetBalance(SystemProgram::Id));
    EXPECT_FALSE(r.Ok()) << c.name;
    EXPECT_FALSE(r.result) << c.name;
    EXPECT_EQ(r.httpStatus, c.status) << c.name;
    EXPECT_EQ(r.errorCode, c.code) << c.name;
    EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << c.name << ": " << r.reason;
    EXPECT_NE(r.rawRequest.find("getBalance"), std::string::npos) << c.name;
  }
  // The dropped-connection fault is not limited by a count, so it must be cleared before the last
  // balance request, which shows that the same client works again.
  node->AdminCall("POST", "/admin/faults/clear");
  auto unhealthy = std::string(
      R"({"method":"getHealth","error":{"code":-32005,"message":"behind","data":{"numSlotsBehind":42}},"times":1})");
  Fault(unhealthy);
  auto health = rpc.Run(client.GetHealth());
  EXPECT_EQ(health.errorData, R"({"numSlotsBehind":42})");

  auto after = rpc.Run(client.GetBalance(SystemProgram::Id));
  EXPECT_TRUE(after.Ok()) << after.reason;
}

// HTTP 429 and 503 are asked again after the node's Retry-After (or a back-off), within a bound of count
// and time; then the last answer is the failure, as without retries. An airdrop is never asked twice.
TEST_F(RpcClientTest, RateLimitedRequestsAreAskedAgainWithinABound) {
  using Clock = std::chrono::steady_clock;
  const auto seconds = [](Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
  };
  Fault(R"({"method":"getBalance","httpStatus":429,"retryAfter":1,"times":2})");
  // The counter is a running total for the shared HTTP object, so each part takes a new baseline
  // and compares the difference.
  std::size_t posts = rpc.http.PostsSent();
  auto started = Clock::now();
  auto twice = rpc.Run(client.GetBalance(SystemProgram::Id));
  EXPECT_TRUE(twice.Ok()) << twice.reason;
  // Two refusals and the final answer make three posts.
  EXPECT_EQ(rpc.http.PostsSent() - posts, 3u);
  EXPECT_GE(seconds(started), 2.0) << "Retry-After: 1, twice";
  EXPECT_LT(seconds(started), 6.0);

  Fault(R"({"method":"getBalance","httpStatus":503,"times":1})");
  auto unavailable = rpc.Run(client.GetBalance(SystemProgram::Id));
  EXPECT_TRUE(unavailable.Ok()) << "503 without Retry-After: a back-off, then asked again: " << unavailable.reason;

  RpcSettings bounded;
  bounded.maxRetrySeconds = 2.5;
  // This client has its own settings but shares the HTTP object, so its posts land in the same
  // counter.
  RpcClient limited(node->Rpc(), rpc.http, bounded);
  // Without a count the node refuses each attempt, so the time bound is what ends the retries.
  Fault(R"({"method":"getBalance","httpStatus":429,"retryAfter":1})");
  posts = rpc.http.PostsSent();
  started = Clock::now();
  auto storm = rpc.Run(limited.GetBalance(SystemProgram::Id));
  EXPECT_FALSE(storm.Ok());
  EXPECT_EQ(storm.httpStatus, 429);
  EXPECT_NE(storm.reason.find("retry after 1 s"), std::string::npos) << storm.reason;
  EXPECT_EQ(rpc.http.PostsSent() - posts, 3u) << "two waits of 1 s fit 2.5 s, a third does not";
  EXPECT_LT(seconds(started), 4.0);
  node->AdminCall("POST", "/admin/faults/clear");

  // The fault covers one request, so a retry would have succeeded. A failure here therefore shows
  // that none was made.
  Fault(R"({"method":"requestAirdrop","httpStatus":429,"retryAfter":1,"times":1})");
  posts = rpc.http.PostsSent();
  auto airdrop = rpc.Run(client.RequestAirdrop(Keypair::Generate().PublicKey(), Lamports(1000)));
  EXPECT_FALSE(airdrop.Ok());
  EXPECT_EQ(airdrop.httpStatus, 429);
  EXPECT_EQ(rpc.http.PostsSent() - posts, 1u) << "a second request would be a second airdrop";
}

// The node answers after 1.5 s while the client waits 0.3 s. Finishing in under 1.4 s proves that
// the timeout ended the call and not the late answer.
TEST_F(RpcClientTest, SlowAnswersTimeOut) {
  RpcSettings settings;
  settings.timeoutSeconds = 0.3;
  RpcClient impatient(node->Rpc(), rpc.http, settings);
  Fault(R"({"method":"getHealth","delayMs":1500,"times":1})");
  const auto started = std::chrono::steady_clock::now();
  auto r = rpc.Run(impatient.GetHealth());
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.httpStatus, 0);
  // Leaving out the first letter lets the search match both "Timeout" and "timeout".
  EXPECT_NE(r.reason.find("imeout"), std::string::npos) << r.reason;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
}

// The switch makes the node deny knowing signatures, so even the airdrop it has just accepted has
// no status.
TEST_F(RpcClientTest, UnknownSignaturesAreNullEntries) {
  const Keypair funded = FundedKeypair(1000000);
  node->AdminCall("POST", "/admin/signatures/unknown", R"({"on":true})");
  auto airdrop = rpc.Run(client.RequestAirdrop(funded.PublicKey(), Lamports(1000)));
  ASSERT_TRUE(airdrop.Ok()) << airdrop.reason;
  // One real signature and one default one: both must come back as empty entries in a list of two,
  // so that positions still line up with the request.
  const std::vector<Signature> signatures{*airdrop.result, Signature()};
  auto statuses = rpc.Run(client.GetSignatureStatuses(signatures));
  ASSERT_TRUE(statuses.Ok()) << statuses.reason;
  ASSERT_EQ(statuses.result->value.size(), 2u);
  EXPECT_FALSE(statuses.result->value[0]);
  EXPECT_FALSE(statuses.result->value[1]);
}

}  // namespace
}  // namespace vantry::chain
