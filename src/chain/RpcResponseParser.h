#pragma once
// RpcResponseParser: turns the text a node answered into RequestResults, without any network, so that
// the parsing can be tested on canned answers and fuzzed. Every function accepts any bytes: a malformed
// or unexpected answer is a failure with a reason, never an exception or a crash (nesting deeper than
// MaxJsonDepth is refused before parsing, because the JSON library recurses).
//
// Thread: any; the functions hold no state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "chain/DigitalAssets.h"
#include "chain/RequestResult.h"
#include "chain/RpcRecords.h"
#include "chain/Signature.h"
#include "chain/TokenAccountInfo.h"

namespace vantry::chain {

// One HTTP answer to a JSON-RPC request.
struct RpcAnswer {
  RpcAnswer(long status, std::string_view text, std::uint64_t id = 0, std::string_view retryAfterHeader = {})
      : httpStatus(status), body(text), requestId(id), retryAfter(retryAfterHeader) {}

  long httpStatus = 200;
  std::string_view body;
  // The id the request carried; an answer for another id is refused. 0: not checked.
  std::uint64_t requestId = 0;
  // The answer's Retry-After header (rate limiting), empty when absent.
  std::string_view retryAfter;
};

// One message a node sent over the websocket.
struct StreamingMessage {
  enum class Kind {
    Answer,               // the result of a request: `number` (a subscription id) or `flag` (unsubscribed)
    Error,                // a request's error: errorCode, errorMessage
    AccountNotification,  // an accountNotification: subscription, notification
    Other,                // any other well-formed message (other notifications), ignored
    Malformed,            // not JSON-RPC: reason
  };
  Kind kind = Kind::Malformed;
  std::uint64_t id = 0;
  std::uint64_t number = 0;
  bool flag = false;
  std::int64_t errorCode = 0;
  std::string errorMessage;
  std::uint64_t subscription = 0;
  AccountInfoResponse notification;
  std::string reason;
};

struct RpcResponseParser {
  // Answers nested deeper than this are refused (a real answer nests a handful of levels).
  static constexpr int MaxJsonDepth = 64;

  static RequestResult<AccountInfoResponse> AccountInfo(const RpcAnswer& answer);
  static RequestResult<ResponseValue<std::vector<std::optional<chain::AccountInfo>>>> MultipleAccounts(
      const RpcAnswer& answer);
  // jsonParsed token accounts. Entries the node could not parse (their data comes as base64) are not
  // token accounts in use and are left out.
  static RequestResult<ResponseValue<std::vector<TokenAccount>>> TokenAccountsByOwner(const RpcAnswer& answer);
  static RequestResult<ResponseValue<std::vector<std::optional<SignatureStatus>>>> SignatureStatuses(
      const RpcAnswer& answer);
  // The removed getRecentBlockhash: `{blockhash, feeCalculator:{lamportsPerSignature}}`.
  static RequestResult<ResponseValue<chain::RecentBlockhash>> RecentBlockhash(const RpcAnswer& answer);
  static RequestResult<ResponseValue<chain::LatestBlockhash>> LatestBlockhash(const RpcAnswer& answer);
  // getFeeForMessage: none when the node cannot price the message (e.g. its blockhash expired).
  static RequestResult<ResponseValue<std::optional<Lamports>>> FeeForMessage(const RpcAnswer& answer);
  // getRecentPrioritizationFees: a bare list of {slot, prioritizationFee}.
  static RequestResult<std::vector<PrioritizationFee>> RecentPrioritizationFees(const RpcAnswer& answer);
  // getBalance.
  static RequestResult<ResponseValue<Lamports>> Balance(const RpcAnswer& answer);
  static RequestResult<ResponseValue<bool>> BlockhashValid(const RpcAnswer& answer);
  // getMinimumBalanceForRentExemption: a bare number.
  static RequestResult<Lamports> BareLamports(const RpcAnswer& answer);
  // sendTransaction and requestAirdrop: a base58 signature.
  static RequestResult<chain::Signature> Signature(const RpcAnswer& answer);
  static RequestResult<ResponseValue<SimulationResult>> Simulation(const RpcAnswer& answer);
  static RequestResult<std::vector<ProgramAccount>> ProgramAccounts(const RpcAnswer& answer);
  // getAssetsByOwner (DAS): a page of assets. The page fails only when it is not one; an item that cannot
  // be read is left out, its reason in `skipped`.
  static RequestResult<DigitalAssetPage> AssetsByOwner(const RpcAnswer& answer);
  // getHealth: "ok".
  static RequestResult<std::string> Health(const RpcAnswer& answer);
  static RequestResult<NodeVersion> Version(const RpcAnswer& answer);

  // A preflight failure's error data (RpcSimulateTransactionResult); none when it is not one.
  static std::optional<SimulationResult> SimulationData(std::string_view errorDataJson);

  // One websocket message from the node.
  static StreamingMessage Streaming(std::string_view text);

  // Whether JSON text nests arrays and objects at most `limit` deep (strings are skipped correctly).
  static bool DepthWithin(std::string_view text, int limit);
};

}  // namespace vantry::chain
