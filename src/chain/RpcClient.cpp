/*
 * Turns typed calls into JSON-RPC params, posts them to one node and parses the answers into
 * RequestResult values. Network calls go through Request, which awaits Send for the HTTP exchange
 * with its repeats and then hands the response to Finish. Calls built from other calls, such as
 * the blockhash fallback and the block height, await those and repackage what they got. Between
 * calls the client remembers the next request id, which blockhash method the node has and whether
 * it answers asset queries.
 */
#include "chain/RpcClient.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "chain/Base58.h"
#include "chain/Base64.h"
#include "chain/ClusterEndpoints.h"
#include "chain/RpcResponseParser.h"
#include "chain/SystemProgram.h"
#include "core/Log.h"
#include "core/RetryWait.h"

namespace vantry::chain {
namespace {

using Json = nlohmann::json;

// The error code of a method the node does not have (removed methods answer it too).
constexpr std::int64_t MethodNotFound = -32601;
// What a node charges per signature; used when it cannot price the probe message.
constexpr std::uint64_t DefaultLamportsPerSignature = 5000;

// The doubled braces make this an object: nlohmann/json reads a list of pairs that each begin with
// a string that way.
Json Config(Commitment commitment) { return Json{{"commitment", std::string(CommitmentName(commitment))}}; }

Json Base64Config(Commitment commitment) {
  Json config = Config(commitment);
  config["encoding"] = "base64";
  return config;
}

// Names are compared exactly, letter case included. The returned view points into `response`,
// which must outlive it, and is empty when the header is absent.
std::string_view Header(const core::HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return {};
}

// Turns one raw exchange into a result with `parse`, keeping the raw request.
template <class T>
RequestResult<T> Finish(std::uint64_t id, std::string request, const core::HttpResponse& response,
                        RequestResult<T> (*parse)(const RpcAnswer&)) {
  RequestResult<T> out;
  // With no HTTP answer the parser is skipped, so `success` stays false and `httpStatus` stays 0.
  if (!response.Arrived()) {
    out.reason = "no answer from the node: " + response.error;
  } else {
    const RpcAnswer answer{response.status, response.body, id, Header(response, "retry-after")};
    out = parse(answer);
  }
  // Stored after parsing, because assigning the parser's result replaces all of `out` and would
  // wipe a request stored earlier.
  out.rawRequest = std::move(request);
  return out;
}

// A one-signer message for getFeeForMessage: a System transfer of nothing from a placeholder payer to
// itself. Only its signature count and blockhash matter to the fee; it is never signed or sent.
core::Result<core::Bytes> FeeProbeMessage(const Blockhash& blockhash) {
  PublicKey::Array placeholder;
  placeholder.fill(0x01);
  const PublicKey payer(placeholder);
  // Payer and sender are the same key, so the message needs one signature; a separate sender would
  // add a second one to the price.
  const TransactionInstruction transfer[] = {SystemProgram::Transfer(payer, payer, Lamports(0))};
  auto message = Message::Compile(payer, transfer, blockhash);
  if (!message) return core::Fail(message.Error());
  return message->Serialize();
}

// An empty `a` gives `b` alone, which avoids a blank first line.
std::string JoinLines(const std::string& a, const std::string& b) { return a.empty() ? b : a + "\n" + b; }

}  // namespace

// The redacted copy is made from `_url`, since `url` has been moved from by then. Log lines use
// that copy, while requests use the full address.
RpcClient::RpcClient(std::string url, core::HttpClient& http, RpcSettings settings)
    : _url(std::move(url)), _loggedUrl(ClusterEndpoints::Redacted(_url)), _http(http), _settings(std::move(settings)) {}

template <class T>
RpcClient::Call<T> RpcClient::Request(std::string method, std::string paramsJson,
                                      RequestResult<T> (*parse)(const RpcAnswer&)) {
  // Both strings were taken by value and live in the coroutine's frame: callers such as GetBalance
  // return the task at once, and their local Json is gone before the exchange ends.
  auto sent = Send(std::move(method), std::move(paramsJson));
  Exchange x = co_await sent;
  co_return Finish(x.id, std::move(x.request), x.response, parse);
}

// Posts one request and repeats it on HTTP 429 or 503, bounded by a count and by the total time
// spent pausing. When it gives up, the exchange holds the last response, so the caller's parser
// sees the node's own 429 or 503.
core::Task<RpcClient::Exchange> RpcClient::Send(std::string method, std::string paramsJson) {
  Exchange exchange;
  // Taken once per call: repeats send the same body under the same id.
  exchange.id = _nextId++;
  // Method names are fixed words of this file and the params are JSON written by the library, so the
  // envelope can be joined as text.
  exchange.request = R"({"jsonrpc":"2.0","id":)" + std::to_string(exchange.id) + R"(,"method":")" + method +
                     R"(","params":)" + paramsJson + "}";
  core::HttpRequest request;
  request.method = "POST";
  request.url = _url;
  request.headers = {{"Content-Type", "application/json"}};
  request.headers.insert(request.headers.end(), _settings.headers.begin(), _settings.headers.end());
  request.body = exchange.request;
  request.timeoutSeconds = _settings.timeoutSeconds;
  // A repeated airdrop could pay out twice. Repeating sendTransaction does no such harm, since the
  // same signed bytes carry the same signature and the cluster processes them at most once.
  const bool mayRepeat = method != "requestAirdrop";
  double waited = 0;
  for (int attempt = 0;; ++attempt) {
    auto pending = _http.Send(request);
    exchange.response = co_await pending;
    const long status = exchange.response.status;
    // A request that got no HTTP answer is not repeated, and any other status goes straight to the
    // parser.
    if (!mayRepeat || !exchange.response.Arrived() || (status != 429 && status != 503)) break;
    // `attempt` counts from 0, so a `maxRetries` of 3 allows four sends in all.
    if (attempt >= _settings.maxRetries) break;
    const double wait = core::RetryWait(Header(exchange.response, "retry-after"), attempt, _settings.firstRetrySeconds);
    // Limits the sum of the pauses, not the time the requests take. With a limit of 10 seconds and
    // 6 already waited, a pause of 4 still goes ahead, but one of 5 ends the loop without waiting.
    if (waited + wait > _settings.maxRetrySeconds) break;
    waited += wait;
    core::Log::Info("RPC node " + _loggedUrl + " answered HTTP " + std::to_string(status) + " to " + method +
                    "; asking again in " + std::to_string(static_cast<int>(wait * 1000)) + " ms");
    // Suspends only this coroutine; the loop goes on running meanwhile.
    auto pause = _http.Loop().Delay(wait);
    co_await pause;
  }
  co_return exchange;
}

// ---- accounts ---------------------------------------------------------------------------------------------

RpcClient::Call<AccountInfoResponse> RpcClient::GetAccountInfo(PublicKey account, Commitment commitment) {
  const Json params = Json::array({account.ToBase58(), Base64Config(commitment)});
  return Request("getAccountInfo", params.dump(), &RpcResponseParser::AccountInfo);
}

RpcClient::Call<ResponseValue<std::vector<std::optional<AccountInfo>>>> RpcClient::GetMultipleAccounts(
    std::vector<PublicKey> accounts, Commitment commitment) {
  Json keys = Json::array();
  // The node answers by position, with null for an account that does not exist, so the order of
  // the keys is the order of the results.
  for (const PublicKey& key : accounts) keys.push_back(key.ToBase58());
  const Json params = Json::array({keys, Base64Config(commitment)});
  return Request("getMultipleAccounts", params.dump(), &RpcResponseParser::MultipleAccounts);
}

RpcClient::Call<ResponseValue<std::vector<TokenAccount>>> RpcClient::GetTokenAccountsByOwner(PublicKey owner,
                                                                                             PublicKey tokenProgram,
                                                                                             Commitment commitment) {
  Json config = Config(commitment);
  // Here the node decodes the token accounts itself instead of returning their bytes in base64.
  // One request covers one token program, so Token and Token-2022 holdings need a call each.
  config["encoding"] = "jsonParsed";
  const Json params = Json::array({owner.ToBase58(), Json{{"programId", tokenProgram.ToBase58()}}, config});
  return Request("getTokenAccountsByOwner", params.dump(), &RpcResponseParser::TokenAccountsByOwner);
}

RpcClient::Call<std::vector<ProgramAccount>> RpcClient::GetProgramAccounts(PublicKey program,
                                                                           std::vector<AccountFilter> filters,
                                                                           Commitment commitment) {
  Json list = Json::array();
  for (const AccountFilter& f : filters) {
    if (f.kind == AccountFilter::Kind::DataSize) {
      list.push_back(Json{{"dataSize", f.dataSize}});
    } else {
      // memcmp reads `bytes` as base58 when no encoding is named. The offset counts bytes from the
      // start of the account's data.
      list.push_back(Json{{"memcmp", Json{{"offset", f.offset}, {"bytes", Base58::Encode(f.bytes)}}}});
    }
  }
  Json config = Base64Config(commitment);
  // Left out when there are no filters, and the node then returns every account of the program.
  // Several filters must all match.
  if (!list.empty()) config["filters"] = list;
  const Json params = Json::array({program.ToBase58(), config});
  return Request("getProgramAccounts", params.dump(), &RpcResponseParser::ProgramAccounts);
}

RpcClient::Call<ResponseValue<Lamports>> RpcClient::GetBalance(PublicKey account, Commitment commitment) {
  const Json params = Json::array({account.ToBase58(), Config(commitment)});
  return Request("getBalance", params.dump(), &RpcResponseParser::Balance);
}

RpcClient::Call<Lamports> RpcClient::GetMinimumBalanceForRentExemption(std::uint64_t dataLength,
                                                                       Commitment commitment) {
  const Json params = Json::array({dataLength, Config(commitment)});
  // The node answers this with a bare number, without the slot that comes with a balance, so the
  // result is not a ResponseValue.
  return Request("getMinimumBalanceForRentExemption", params.dump(), &RpcResponseParser::BareLamports);
}

// ---- blockhashes and fees -----------------------------------------------------------------------------------

RpcClient::Call<ResponseValue<RecentBlockhash>> RpcClient::GetRecentBlockhash(Commitment commitment) {
  // The older method is tried first until the node turns out not to have it. It answers with
  // blockhash and fee in one request, where the fallback needs two.
  if (_blockhashSource != BlockhashSource::LatestBlockhash) {
    const Json params = Json::array({Config(commitment)});
    auto asked = Request("getRecentBlockhash", params.dump(), &RpcResponseParser::RecentBlockhash);
    auto legacy = co_await asked;
    // Only a missing method leads to the fallback. An empty `errorCode` compares unequal too, so
    // successes and failures such as a timeout return here; a failure leaves the remembered source
    // as it was, and the next call asks the older method again.
    if (legacy.errorCode != MethodNotFound) {
      if (legacy.success) _blockhashSource = BlockhashSource::RecentBlockhash;
      co_return legacy;
    }
    core::Log::Info("RPC node " + _loggedUrl +
                    " has no getRecentBlockhash; using getLatestBlockhash and getFeeForMessage instead");
    // Remembered so that later calls skip the request this node is known to refuse.
    _blockhashSource = BlockhashSource::LatestBlockhash;
  }
  auto fallback = RecentBlockhashFromLatest(commitment);
  co_return co_await fallback;
}

// Rebuilds the older method's answer from two requests: the latest blockhash, then the price of a
// probe message that uses it. Without a blockhash the whole call fails; without a price it still
// succeeds with the default fee.
RpcClient::Call<ResponseValue<RecentBlockhash>> RpcClient::RecentBlockhashFromLatest(Commitment commitment) {
  auto asked = GetLatestBlockhash(commitment);
  auto latest = co_await asked;
  if (!latest) co_return latest.FailureAs<ResponseValue<RecentBlockhash>>();
  // FailureAs serves here to carry the status and raw texts over to another result type; `success`
  // is switched on at the end.
  RequestResult<ResponseValue<RecentBlockhash>> out = latest.FailureAs<ResponseValue<RecentBlockhash>>();
  // Starts with the default fee, so each path on which pricing fails still leaves a usable value.
  RecentBlockhash value{latest.result->value.blockhash, Lamports(DefaultLamportsPerSignature),
                        latest.result->value.lastValidBlockHeight};
  auto probe = FeeProbeMessage(value.blockhash);
  if (probe) {
    auto priced = GetFeeForMessage(std::move(probe).Value(), commitment);
    // This can fail, or succeed without a value, for example when the node no longer knows the
    // blockhash. Both cases keep the default set above.
    auto fee = co_await priced;
    // Both exchanges are kept, the blockhash request first, even when pricing failed.
    out.rawRequest = JoinLines(out.rawRequest, fee.rawRequest);
    out.rawResponse = JoinLines(out.rawResponse, fee.rawResponse);
    // The probe message has exactly one signature, so its fee is the fee per signature.
    if (fee && fee.result->value)
      value.lamportsPerSignature = *fee.result->value;
    else
      core::Log::Info("RPC node " + _loggedUrl + " could not price a message; assuming 5000 lamports per signature");
  }
  // The outcome is that of the blockhash request alone: a failed fee request shows in the raw
  // texts and the log, but leaves no `reason` or `errorCode`.
  out.success = true;
  out.reason.clear();
  // The slot is the one the blockhash was read at; the fee may have been priced at a later one.
  out.result = ResponseValue<RecentBlockhash>{latest.result->slot, value};
  co_return out;
}

RpcClient::Call<std::uint64_t> RpcClient::GetBlockHeight(Commitment commitment) {
  const Json params = Json::array({Config(commitment)});
  // A bare u64, read as the lamports of getMinimumBalanceForRentExemption are.
  auto asked = Request("getBlockHeight", params.dump(), &RpcResponseParser::BareLamports);
  auto height = co_await asked;
  // Copies the exchange into the new type as a failure. If the request failed, this is already the
  // final result, with its reason and error code; otherwise the lines below turn it into a
  // success.
  RequestResult<std::uint64_t> out = height.FailureAs<std::uint64_t>();
  if (height) {
    out.success = true;
    out.result = height.result->value;
  }
  co_return out;
}

RpcClient::Call<ResponseValue<LatestBlockhash>> RpcClient::GetLatestBlockhash(Commitment commitment) {
  const Json params = Json::array({Config(commitment)});
  return Request("getLatestBlockhash", params.dump(), &RpcResponseParser::LatestBlockhash);
}

RpcClient::Call<ResponseValue<std::optional<Lamports>>> RpcClient::GetFeeForMessage(core::Bytes messageBytes,
                                                                                    Commitment commitment) {
  // These are the bytes of the message alone, without the signatures that SendTransaction's wire
  // form has in front.
  const Json params = Json::array({Base64::Encode(messageBytes), Config(commitment)});
  return Request("getFeeForMessage", params.dump(), &RpcResponseParser::FeeForMessage);
}

RpcClient::Call<std::vector<PrioritizationFee>> RpcClient::GetRecentPrioritizationFees(
    std::vector<PublicKey> writableAccounts) {
  Json list = Json::array();
  for (const PublicKey& key : writableAccounts) list.push_back(key.ToBase58());
  // The list is wrapped once more because the method takes a single argument that is itself an
  // array; with no accounts the params are [[]].
  const Json params = Json::array({list});
  return Request("getRecentPrioritizationFees", params.dump(), &RpcResponseParser::RecentPrioritizationFees);
}

RpcClient::Call<ResponseValue<bool>> RpcClient::IsBlockhashValid(Blockhash blockhash, Commitment commitment) {
  const Json params = Json::array({blockhash.ToBase58(), Config(commitment)});
  return Request("isBlockhashValid", params.dump(), &RpcResponseParser::BlockhashValid);
}

// ---- transactions -------------------------------------------------------------------------------------------

RpcClient::Call<Signature> RpcClient::SendTransaction(core::Bytes wire, SendOptions options) {
  // The encoding must be named, since the node would otherwise read the transaction text as
  // base58.
  Json config{{"encoding", "base64"},
              {"skipPreflight", options.skipPreflight},
              {"preflightCommitment", std::string(CommitmentName(options.preflightCommitment))}};
  // Tells the node how often to resend the transaction to the leader; it has nothing to do with
  // the HTTP repeats in Send. Left out, the node follows its own rule.
  if (options.maxRetries) config["maxRetries"] = *options.maxRetries;
  const Json params = Json::array({Base64::Encode(wire), config});
  return Request("sendTransaction", params.dump(), &RpcResponseParser::Signature);
}

RpcClient::Call<Signature> RpcClient::SendTransaction(const Transaction& transaction, SendOptions options) {
  auto wire = transaction.Serialize();
  // A transaction that does not serialize fails before anything is sent, so the result has a
  // reason but no raw request and an `httpStatus` of 0.
  if (!wire) {
    RequestResult<Signature> refused;
    refused.reason = "the transaction cannot be sent: " + wire.Error();
    co_return refused;
  }
  auto sent = SendTransaction(std::move(wire).Value(), options);
  co_return co_await sent;
}

RpcClient::Call<ResponseValue<SimulationResult>> RpcClient::SimulateTransaction(core::Bytes wire,
                                                                                Commitment commitment) {
  Json config = Base64Config(commitment);
  // Lets a transaction be simulated before it is signed, for example to measure its compute units.
  // The encoding set above describes the transaction being sent.
  config["sigVerify"] = false;
  const Json params = Json::array({Base64::Encode(wire), config});
  return Request("simulateTransaction", params.dump(), &RpcResponseParser::Simulation);
}

RpcClient::Call<ResponseValue<std::vector<std::optional<SignatureStatus>>>> RpcClient::GetSignatureStatuses(
    std::vector<Signature> signatures, bool searchTransactionHistory) {
  Json list = Json::array();
  for (const Signature& s : signatures) list.push_back(s.ToBase58());
  // Without the history search the node looks only in its cache of recent statuses, and an older
  // signature comes back as unknown even if its transaction landed.
  const Json params = Json::array({list, Json{{"searchTransactionHistory", searchTransactionHistory}}});
  return Request("getSignatureStatuses", params.dump(), &RpcResponseParser::SignatureStatuses);
}

RpcClient::Call<Signature> RpcClient::RequestAirdrop(PublicKey account, Lamports amount, Commitment commitment) {
  const Json params = Json::array({account.ToBase58(), amount.value, Config(commitment)});
  // Send recognises this method by its name and makes a single attempt, so a 429 reaches the
  // caller at once. The two spellings must stay the same.
  return Request("requestAirdrop", params.dump(), &RpcResponseParser::Signature);
}

// ---- digital assets ---------------------------------------------------------------------------------------------

RpcClient::Call<DigitalAssetPage> RpcClient::GetAssetsByOwner(PublicKey owner, std::uint32_t page,
                                                              std::uint32_t limit) {
  // Named params, as the DAS API takes them.
  const Json params{{"ownerAddress", owner.ToBase58()},
                    {"page", page},
                    {"limit", limit},
                    {"options", Json{{"showFungible", true}, {"showZeroBalance", true}}}};
  auto asked = Request("getAssetsByOwner", params.dump(), &RpcResponseParser::AssetsByOwner);
  // A success or a "method not found" settles whether the node has this API. Any other failure
  // says nothing about it, so `_assetApi` then keeps its earlier value.
  auto answer = co_await asked;
  if (answer)
    _assetApi = AssetApi::Answered;
  else if (answer.errorCode == -32601)
    _assetApi = AssetApi::Missing;
  co_return answer;
}

// ---- the node ---------------------------------------------------------------------------------------------------

RpcClient::Call<std::string> RpcClient::GetHealth() { return Request("getHealth", "[]", &RpcResponseParser::Health); }

RpcClient::Call<NodeVersion> RpcClient::GetVersion() {
  // The method takes no arguments, so its params are an empty array written out as text.
  return Request("getVersion", "[]", &RpcResponseParser::Version);
}

}  // namespace vantry::chain
