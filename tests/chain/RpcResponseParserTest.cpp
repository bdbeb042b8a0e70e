// The response parsing on canned answers, and the request shapes through a loopback HTTP server: no dev
// node involved.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "../support/LoopbackHttpServer.h"
#include "RpcTestSupport.h"
#include "chain/ProgramIds.h"
#include "chain/RpcResponseParser.h"

namespace vantry::chain {
namespace {

using vantry::testing::LoopbackHttpServer;
using vantry::testing::TestRequest;
using vantry::testing::TestResponse;

// Builds JSON answers as text and uses them two ways: parser tests pass a status and body straight
// in, while client tests send real requests to a CannedNode and look at what arrived. The text
// builders nest, Account inside InContext inside Envelope, so a test changes just the part it is
// about. CannedNode picks its answer by method name and puts the request's id into it; a method
// without a canned answer gets an error, which the request-shape test relies on.
constexpr const char* Owner = "11111111111111111111111111111111";
// Plain text in the parser tests, but the request-shape test decodes it with FromBase58 and
// dereferences the result unchecked, so a replacement must still be a valid base58 public key.
constexpr const char* Key = "4Nd1mBQtrMJVYVfKf2PJy9NZUZdTAsp7D4xWLs4gDB4T";

// Both numbers are spliced in as raw text, so a case can put 1.5, -1 or a value past 64 bits where
// an integer belongs. The default rentEpoch is 2^64-1, the largest u64. "AQID" is base64 for the
// bytes 1, 2, 3, which agrees with the space of 3.
std::string Account(const std::string& lamports, const std::string& rentEpoch = "18446744073709551615") {
  return std::string(R"({"data":["AQID","base64"],"executable":false,"lamports":)") + lamports + R"(,"owner":")" +
         Owner + R"(","rentEpoch":)" + rentEpoch + R"(,"space":3})";
}
// The result must be complete JSON text. The id stays 1 and ends the body because CannedNode
// searches for exactly that ending when it swaps in the id of a live request.
std::string Envelope(const std::string& result) { return R"({"jsonrpc":"2.0","result":)" + result + R"(,"id":1})"; }
// Slot 77 is the number the tests look for in the parsed response. The extra apiVersion member has
// to be tolerated by the parser.
std::string InContext(const std::string& value) {
  return Envelope(R"({"context":{"apiVersion":"2.2.7","slot":77},"value":)" + value + "}");
}

TEST(RpcResponseParser, ReadsAccountsWithExactU64s) {
  // A double would round 9007199254740993 to 9007199254740992, and the default rentEpoch up to
  // 2^64, so both fields expose a detour through floating point.
  auto r = RpcResponseParser::AccountInfo({200, InContext(Account("9007199254740993"))});
  ASSERT_TRUE(r.Ok()) << r.reason;
  ASSERT_TRUE(r.result->value);
  EXPECT_EQ(r.result->slot, 77u);
  EXPECT_EQ(r.result->value->lamports, 9007199254740993ull) << "2^53+1 survives: no double on the way";
  EXPECT_EQ(r.result->value->rentEpoch, 18446744073709551615ull);
  EXPECT_EQ(r.result->value->data, (std::vector<std::string>{"AQID", "base64"}));
  EXPECT_EQ(r.result->value->space, 3u);

  // There are two optional layers: result tells whether the call succeeded, and value inside it
  // tells whether the account exists. Callers need both checks before they read an account.
  auto absent = RpcResponseParser::AccountInfo({200, InContext("null")});
  ASSERT_TRUE(absent.Ok()) << absent.reason;
  EXPECT_FALSE(absent.result->value) << "a missing account is a success with no account";
}

TEST(RpcResponseParser, UnexpectedAnswersAreFailuresWithReasons) {
  // The brackets balance, so the text is well-formed JSON and has to be refused for its depth.
  // That is why its row expects "nests deeper" and not "not JSON".
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    const char* name;
    long status;
    std::string body;
    std::string reasonPart;
  };
  // Most rows damage one thing in an otherwise good answer. 18446744073709551616 is 2^64, one past
  // the largest u64. Cutting at 40 characters ends the text inside the "apiVersion" key, leaving a
  // string open. The 502 row carries a body that would succeed with status 200, which shows that
  // the status alone is enough to refuse it.
  const Case cases[] = {
      {"lamports as a fraction", 200, InContext(Account("1.5")), "account.lamports"},
      {"negative lamports", 200, InContext(Account("-1")), "account.lamports"},
      {"rentEpoch past u64", 200, InContext(Account("1", "18446744073709551616")), "account.rentEpoch"},
      {"no context", 200, Envelope(Account("1")), "{context, value}"},
      {"data not a list", 200,
       InContext(R"({"data":"AQID","executable":false,"lamports":1,"owner":"1","rentEpoch":0})"), "account.data"},
      {"truncated JSON", 200, InContext(Account("1")).substr(0, 40), "not JSON"},
      {"empty body", 200, "", "not JSON"},
      {"nesting bomb", 200, deep, "nests deeper"},
      {"a bare array", 200, "[1,2]", "not a JSON-RPC object"},
      {"neither result nor error", 200, R"({"jsonrpc":"2.0","id":1})", "neither a result nor an error"},
      {"another request's answer", 200, R"({"jsonrpc":"2.0","result":null,"id":2})", "another request"},
      {"HTTP 500 with text", 500, "Internal Server Error", "HTTP status 500"},
      {"HTTP 502 with a result", 502, InContext("null"), "HTTP status 502"},
  };
  for (const Case& c : cases) {
    // The third field is the id of the request being answered. The row whose body carries id 2
    // fails against this 1.
    auto r = RpcResponseParser::AccountInfo({c.status, c.body, 1});
    EXPECT_FALSE(r.Ok()) << c.name;
    EXPECT_FALSE(r.result) << c.name;
    EXPECT_EQ(r.httpStatus, c.status) << c.name;
    // Matching a part of the reason leaves the wording around it free to change, yet still proves
    // that the intended check refused the body and not an earlier one.
    EXPECT_NE(r.reason.find(c.reasonPart), std::string::npos) << c.name << ": " << r.reason;
    // A failure keeps the body unchanged, even when it could not be parsed, so the caller can
    // still see what the node sent.
    EXPECT_EQ(r.rawResponse, c.body) << c.name;
  }
}

TEST(RpcResponseParser, ErrorObjectsKeepCodeMessageAndData) {
  const std::string preflight =
      R"({"jsonrpc":"2.0","error":{"code":-32002,"message":"Transaction simulation failed: Blockhash not found",)"
      R"("data":{"accounts":null,"err":"BlockhashNotFound","logs":[],"unitsConsumed":0}},"id":1})";
  // The HTTP status is 200 here, so the failure comes from the error object in the body alone.
  auto r = RpcResponseParser::Signature({200, preflight, 1});
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.errorCode, -32002);
  EXPECT_EQ(r.errorMessage, "Transaction simulation failed: Blockhash not found");
  EXPECT_NE(r.reason.find("-32002"), std::string::npos) << r.reason;
  // errorData goes straight from one parse into the next: the parser must keep the error's data
  // member in a form that SimulationData can read.
  auto simulation = RpcResponseParser::SimulationData(r.errorData);
  ASSERT_TRUE(simulation);
  // err is kept as JSON text, so a string error still has its quotes; an object error would appear
  // with its braces.
  EXPECT_EQ(simulation->err, R"("BlockhashNotFound")");
  EXPECT_EQ(simulation->unitsConsumed, 0u);

  const std::string limited = R"({"jsonrpc":"2.0","error":{"code":429,"message":"Too many requests"},"id":1})";
  // The fourth field is the wait the server asked for, as text; "1" comes back in the reason as
  // "retry after 1 s".
  auto r429 = RpcResponseParser::Balance({429, limited, 1, "1"});
  EXPECT_FALSE(r429.Ok());
  EXPECT_EQ(r429.errorCode, 429);
  EXPECT_NE(r429.reason.find("rate limited"), std::string::npos) << r429.reason;
  EXPECT_NE(r429.reason.find("retry after 1 s"), std::string::npos) << r429.reason;

  // A parse error carries id null: it is still the node's answer to us.
  auto parseError = RpcResponseParser::Health(
      {200, R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})", 5});
  // The request had id 5 and the answer has null. Unlike the mismatched id 2 in the failure table,
  // null must not be taken for another request's answer, or the error code would be lost.
  EXPECT_EQ(parseError.errorCode, -32700);
}

TEST(RpcResponseParser, TokenAccountsSkipUnparsedEntries) {
  const std::string parsed =
      std::string(R"({"pubkey":")") + Key +
      R"(","account":{"data":{"program":"spl-token","parsed":{"type":"account","info":{"isNative":false,"mint":")" +
      Key + R"(","owner":")" + Owner +
      R"(","state":"initialized","tokenAmount":{"amount":"18446744073709551615","decimals":6,"uiAmount":null,"uiAmountString":"18446744073709.551615"}}},"space":165},"executable":false,"lamports":2039280,"owner":"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA","rentEpoch":18446744073709551615,"space":165}})";
  // This entry's data is the base64 pair from Account, not an object with a parsed member, which
  // is what makes the parser pass over it.
  const std::string unparsed = std::string(R"({"pubkey":")") + Key + R"(","account":)" + Account("2039280") + "}";
  auto r = RpcResponseParser::TokenAccountsByOwner({200, InContext("[" + parsed + "," + unparsed + "]")});
  ASSERT_TRUE(r.Ok()) << r.reason;
  // Two entries go in and one comes out: the unparsed one is dropped without failing the response,
  // so the list can be shorter than what the node sent.
  ASSERT_EQ(r.result->value.size(), 1u);
  const TokenAccount& t = r.result->value[0];
  EXPECT_EQ(t.PublicKey, Key);
  EXPECT_EQ(t.lamports, 2039280u);
  EXPECT_EQ(t.Info.mint, Key);
  EXPECT_EQ(t.Info.owner, Owner);
  // The amount stays a string, which holds the full u64; with 6 decimals it stands for
  // 18446744073709.551615.
  EXPECT_EQ(t.Info.tokenAmount.amount, "18446744073709551615");
  EXPECT_EQ(t.Info.tokenAmount.decimals, 6);
  EXPECT_FALSE(t.Info.tokenAmount.uiAmount) << "null on the wire for amounts a double cannot hold";

  std::string broken = parsed;
  // The 12 is the length of "decimals":6 with its quotes. Unlike an unparsed entry, a parsed one
  // with a wrongly typed field is not skipped: it fails the whole response.
  broken.replace(broken.find(R"("decimals":6)"), 12, R"("decimals":"6")");
  EXPECT_FALSE(RpcResponseParser::TokenAccountsByOwner({200, InContext("[" + broken + "]")}).Ok());
}

TEST(RpcResponseParser, SignatureStatusesKeepUnknownsAndLevels) {
  const std::string body = InContext(
      R"([null,{"slot":5,"confirmations":null,"err":null,"status":{"Ok":null},"confirmationStatus":"finalized"},)"
      R"({"slot":6,"confirmations":12,"err":{"InstructionError":[0,{"Custom":1}]},"confirmationStatus":"confirmed"}])");
  auto r = RpcResponseParser::SignatureStatuses({200, body});
  ASSERT_TRUE(r.Ok()) << r.reason;
  const auto& v = r.result->value;
  ASSERT_EQ(v.size(), 3u);
  // An unknown signature keeps its place as an empty entry, so positions still match the order in
  // which the signatures were asked for.
  EXPECT_FALSE(v[0]);
  EXPECT_EQ(v[1]->Level(), Commitment::Finalized);
  // Null confirmations become an empty optional, not zero, so a finalized signature cannot be
  // mistaken for one without confirmations.
  EXPECT_FALSE(v[1]->confirmations);
  EXPECT_FALSE(v[1]->Failed());
  EXPECT_EQ(v[2]->confirmations, 12u);
  EXPECT_EQ(v[2]->confirmationStatus, "confirmed");
  EXPECT_EQ(v[2]->err, R"({"InstructionError":[0,{"Custom":1}]})");
}

TEST(RpcResponseParser, StreamingMessagesByKind) {
  using Kind = StreamingMessage::Kind;
  auto n = RpcResponseParser::Streaming(
      R"({"jsonrpc":"2.0","method":"accountNotification","params":{"result":{"context":{"slot":9},"value":)" +
      Account("42") + R"(},"subscription":7}})");
  ASSERT_EQ(n.kind, Kind::AccountNotification) << n.reason;
  EXPECT_EQ(n.subscription, 7u);
  EXPECT_EQ(n.notification.slot, 9u);
  EXPECT_EQ(n.notification.value->lamports, 42u);
  auto closed = RpcResponseParser::Streaming(
      R"({"jsonrpc":"2.0","method":"accountNotification","params":{"result":{"context":{"slot":9},"value":null},"subscription":7}})");
  ASSERT_EQ(closed.kind, Kind::AccountNotification);
  // A null value is still a proper account notification: the account is gone, and the listener has
  // to hear of it.
  EXPECT_FALSE(closed.notification.value);

  // A bare number is the answer to a subscribe and a bare true the answer to an unsubscribe, so
  // the parser puts them in separate fields, number and flag.
  EXPECT_EQ(RpcResponseParser::Streaming(R"({"jsonrpc":"2.0","result":23784,"id":1})").number, 23784u);
  EXPECT_TRUE(RpcResponseParser::Streaming(R"({"jsonrpc":"2.0","result":true,"id":2})").flag);
  auto error = RpcResponseParser::Streaming(R"({"jsonrpc":"2.0","error":{"code":-32602,"message":"Invalid"},"id":3})");
  EXPECT_EQ(error.kind, Kind::Error);
  // The id is kept on errors so that the failure can be matched to the call that caused it.
  EXPECT_EQ(error.id, 3u);
  EXPECT_EQ(error.errorCode, -32602);
  // A well-formed message of an unfamiliar method is Other, not Malformed, which lets a caller
  // ignore it without treating the connection as broken.
  EXPECT_EQ(RpcResponseParser::Streaming(R"({"jsonrpc":"2.0","method":"slotNotification","params":{}})").kind,
            Kind::Other);
  EXPECT_EQ(RpcResponseParser::Streaming("{\"jsonrpc\"").kind, Kind::Malformed);
  // The null value is acceptable, as the closed account above shows; what makes this message
  // malformed is the absent context, and with it the slot.
  EXPECT_EQ(
      RpcResponseParser::Streaming(
          R"({"jsonrpc":"2.0","method":"accountNotification","params":{"result":{"value":null},"subscription":7}})")
          .kind,
      Kind::Malformed);
}

// A node stand-in that answers canned bodies by method and records what it was sent.
class CannedNode {
 public:
  CannedNode() {
    server.On("/", [this](const TestRequest& request) {
      std::lock_guard lock(_mutex);
      requests.push_back(request.body);
      // The canned bodies carry id 1; the answer carries the request's id, as a node's does.
      const auto idAt = request.body.find("\"id\":") + 5;
      // The id is the text between the colon and the next comma:
      // {"jsonrpc":"2.0","id":7,"method":... yields 7. This relies on the client writing another
      // member after the id.
      const std::string id = request.body.substr(idAt, request.body.find(',', idAt) - idAt);
      // The binding copies the entry, so replacing the id below changes the copy, and the stored
      // body keeps id 1 for the next request.
      for (auto [method, body] : _answers) {
        // The closing quote is part of the search, so a method whose name merely begins with this
        // one does not match.
        if (request.body.find("\"method\":\"" + method + "\"") == std::string::npos) continue;
        // The search runs from the end because the envelope's id comes last. The 7 is the length
        // of "id":1} and takes the closing brace along. A canned body without this ending makes
        // replace throw, so bodies should come from Envelope.
        body.replace(body.rfind("\"id\":1}"), 7, "\"id\":" + id + "}");
        return TestResponse{200, body};
      }
      // With id null this error is accepted as the answer to any request, so a method without a
      // canned body reliably fails with -32601.
      return TestResponse{200, R"({"jsonrpc":"2.0","error":{"code":-32601,"message":"Method not found"},"id":null})"};
    });
  }
  void Answer(const std::string& method, const std::string& body) {
    std::lock_guard lock(_mutex);
    _answers[method] = body;
  }
  std::string Last() {
    std::lock_guard lock(_mutex);
    return requests.empty() ? "" : requests.back();
  }
  std::size_t Count(const std::string& method) {
    std::lock_guard lock(_mutex);
    std::size_t n = 0;
    for (const auto& r : requests) n += r.find("\"method\":\"" + method + "\"") != std::string::npos;
    return n;
  }
  LoopbackHttpServer server;
  // Written by the server's handler under _mutex; Last and Count take the same lock, so tests read
  // through them.
  std::vector<std::string> requests;

 private:
  std::mutex _mutex;
  std::map<std::string, std::string> _answers;
};

// getRecentPrioritizationFees answers a bare list, one entry per recent slot.
TEST(RpcResponseParser, PrioritizationFeesAreExactPerSlotAndAnythingElseIsRefused) {
  auto r = RpcResponseParser::RecentPrioritizationFees(
      {200,
       Envelope(
           R"([{"prioritizationFee":0,"slot":348125},{"prioritizationFee":18446744073709551615,"slot":348126}])")});
  // Fees of 0 and 2^64-1 are the two ends of the u64 range, and both have to arrive exactly.
  ASSERT_TRUE(r.Ok()) << r.reason;
  ASSERT_EQ(r.result->size(), 2u);
  EXPECT_EQ((*r.result)[0].slot, 348125u);
  EXPECT_EQ((*r.result)[0].microLamportsPerUnit, 0u);
  EXPECT_EQ((*r.result)[1].microLamportsPerUnit, 18446744073709551615ull);
  auto none = RpcResponseParser::RecentPrioritizationFees({200, Envelope("[]")});
  ASSERT_TRUE(none.Ok()) << none.reason;
  EXPECT_TRUE(none.result->empty());
  // In turn: an object outside a list, a fraction, a negative fee, a missing fee and a null entry.
  // One bad entry refuses the whole answer, in contrast to the token accounts, where an unparsed
  // entry is skipped.
  for (const char* bad : {R"({"prioritizationFee":1,"slot":2})", R"([{"prioritizationFee":1.5,"slot":2}])",
                          R"([{"prioritizationFee":-1,"slot":2}])", R"([{"slot":2}])", R"([null])"}) {
    auto refused = RpcResponseParser::RecentPrioritizationFees({200, Envelope(bad)});
    EXPECT_FALSE(refused.Ok()) << bad;
    EXPECT_NE(refused.reason.find("prioritization"), std::string::npos) << bad << ": " << refused.reason;
  }
}

TEST(RpcClientRequests, SendTheCurrentParameterShapes) {
  CannedNode node;
  test::RpcLoop rpc;
  RpcClient client(node.server.Url("/"), rpc.http);
  const PublicKey key = *PublicKey::FromBase58(Key);
  const Signature signature;
  // The memcmp bytes 1, 2, 3 travel as base58 and so appear as "Ldp" in the expected filter; the
  // same bytes sent as a transaction travel as base64, "AQID".
  const std::vector<AccountFilter> filters{AccountFilter::Memcmp(4, {1, 2, 3}), AccountFilter::DataSize(165)};
  struct Case {
    const char* name;
    std::function<bool()> call;  // runs the call; whether it failed as the canned node's -32601 makes it
    std::string expected;
  };
  // Expected texts are compared as written, so they pin member order as well as values. Where a
  // call passes no commitment, the text also pins the default, finalized.
  const Case cases[] = {
      {"getAccountInfo", [&] { return !rpc.Run(client.GetAccountInfo(key, Commitment::Confirmed)).Ok(); },
       R"("method":"getAccountInfo","params":[")" + std::string(Key) +
           R"(",{"commitment":"confirmed","encoding":"base64"}])"},
      {"getTokenAccountsByOwner", [&] { return !rpc.Run(client.GetTokenAccountsByOwner(key, programs::Token)).Ok(); },
       R"(",{"programId":"TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA"},{"commitment":"finalized","encoding":"jsonParsed"}])"},
      {"getSignatureStatuses", [&] { return !rpc.Run(client.GetSignatureStatuses({signature})).Ok(); },
       R"(111"],{"searchTransactionHistory":true}])"},
      {"sendTransaction",
       [&] {
         return !rpc.Run(client.SendTransaction(core::Bytes{1, 2, 3})).Ok();
       },
       R"("params":["AQID",{"encoding":"base64","preflightCommitment":"finalized","skipPreflight":false}])"},
      {"getProgramAccounts", [&] { return !rpc.Run(client.GetProgramAccounts(key, filters)).Ok(); },
       R"("filters":[{"memcmp":{"bytes":"Ldp","offset":4}},{"dataSize":165}])"},
      {"requestAirdrop", [&] { return !rpc.Run(client.RequestAirdrop(key, Lamports(18446744073709551615ull))).Ok(); },
       R"(",18446744073709551615,{"commitment":"finalized"}])"},
      {"getMinimumBalanceForRentExemption",
       [&] { return !rpc.Run(client.GetMinimumBalanceForRentExemption(165)).Ok(); },
       R"("params":[165,{"commitment":"finalized"}])"},
      {"getRecentPrioritizationFees", [&] { return !rpc.Run(client.GetRecentPrioritizationFees({key})).Ok(); },
       R"("method":"getRecentPrioritizationFees","params":[[")" + std::string(Key) + R"("]])"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.call()) << c.name;
    // The call has run to its end by now, so the last recorded body is the one it sent.
    const std::string sent = node.Last();
    EXPECT_NE(sent.find(R"({"jsonrpc":"2.0","id":)"), std::string::npos) << sent;
    EXPECT_NE(sent.find(c.expected), std::string::npos) << c.name << " sent " << sent;
  }
}

TEST(RpcClientRequests, RecentBlockhashFallsBackOnceAndRemembers) {
  CannedNode node;
  const std::string hash = "4uhcVJyU9pJkvQyS88uRDiswHXSCkY3zQawwpjk2NsNY";
  node.Answer("getLatestBlockhash", InContext(R"({"blockhash":")" + hash + R"(","lastValidBlockHeight":300})"));
  node.Answer("getFeeForMessage", InContext("null"));  // the node cannot price it: 5000 is assumed
  test::RpcLoop rpc;
  RpcClient client(node.server.Url("/"), rpc.http);
  // Round one asks getRecentBlockhash, is refused with -32601 and turns to getLatestBlockhash;
  // round two skips the refused method. That gives the counts of 1 and 2 checked after the loop.
  for (int round = 0; round < 2; ++round) {
    auto r = rpc.Run(client.GetRecentBlockhash());
    ASSERT_TRUE(r.Ok()) << r.reason;
    EXPECT_EQ(r.result->value.blockhash.ToBase58(), hash);
    EXPECT_EQ(r.result->value.lamportsPerSignature, Lamports(5000));
    EXPECT_EQ(r.result->value.lastValidBlockHeight, 300u);
    EXPECT_EQ(r.result->slot, 77u);
  }
  EXPECT_EQ(node.Count("getRecentBlockhash"), 1u) << "the second request goes straight to the successor";
  EXPECT_EQ(node.Count("getLatestBlockhash"), 2u);
  EXPECT_EQ(client.KnownBlockhashSource(), RpcClient::BlockhashSource::LatestBlockhash);
}

}  // namespace
}  // namespace vantry::chain
