#pragma once
// RpcClient: the JSON-RPC 2.0 client of one Solana node, over the core HTTP client. Each call sends one
// request (the recent-blockhash request may send two or three in sequence), and its task yields a
// RequestResult: a failure (network, HTTP status, the node's error, an answer of the wrong shape) is a
// value with a reason, never an exception.
//
// Thread: main thread only; tasks resume on the main thread, from the HTTP client's per-frame poll.
// @warning The client (and the HTTP client it uses) must outlive every call it started.
//
// Sections: accounts · blockhashes and fees · transactions · the node.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "chain/Commitment.h"
#include "chain/DigitalAssets.h"
#include "chain/Message.h"
#include "chain/RequestResult.h"
#include "chain/RpcRecords.h"
#include "chain/Signature.h"
#include "chain/TokenAccountInfo.h"
#include "chain/Transaction.h"
#include "core/HttpClient.h"
#include "core/Task.h"

namespace vantry::chain {

struct RpcAnswer;

struct RpcSettings {
  // Whole exchange of one request, seconds; 0: the HTTP client's default.
  double timeoutSeconds = 30;
  // Sent with every request (a provider's key, say). Their values are never logged.
  core::HttpHeaders headers;
  // A node that answers HTTP 429 or 503 is asked again, after its Retry-After seconds or else a jittered
  // back-off from firstRetrySeconds doubling, at most maxRetries times and only while the waits stay
  // within maxRetrySeconds in all; then the last answer is the result. Every method is asked again but
  // requestAirdrop (a second one is a second airdrop); sendTransaction sends the same signed bytes, which
  // the node takes once.
  int maxRetries = 4;
  double maxRetrySeconds = 15;
  double firstRetrySeconds = 0.5;
};

class RpcClient {
 public:
  template <class T>
  using Call = core::Task<RequestResult<T>>;

  // `url`: the node's JSON-RPC address (http or https).
  explicit RpcClient(std::string url, core::HttpClient& http = core::HttpClient::Default(), RpcSettings settings = {});
  RpcClient(const RpcClient&) = delete;
  RpcClient& operator=(const RpcClient&) = delete;

  // The node address as given (it may hold a key: never log it).
  const std::string& NodeAddress() const { return _url; }
  // The node address as it may be logged (ClusterEndpoints::Redacted).
  const std::string& LoggedAddress() const { return _loggedUrl; }

  // ---- accounts ---------------------------------------------------------------------------------------

  // getAccountInfo with base64 data. A missing account is a success whose value is none.
  Call<AccountInfoResponse> GetAccountInfo(PublicKey account, Commitment commitment = Commitment::Finalized);
  // getMultipleAccounts (at most 100 keys, the node's limit), base64; none where no account exists.
  Call<ResponseValue<std::vector<std::optional<AccountInfo>>>> GetMultipleAccounts(
      std::vector<PublicKey> accounts, Commitment commitment = Commitment::Finalized);
  // getTokenAccountsByOwner filtered by token program, jsonParsed.
  Call<ResponseValue<std::vector<TokenAccount>>> GetTokenAccountsByOwner(PublicKey owner, PublicKey tokenProgram,
                                                                         Commitment commitment = Commitment::Finalized);
  // getProgramAccounts with base64 data; every filter must match.
  Call<std::vector<ProgramAccount>> GetProgramAccounts(PublicKey program, std::vector<AccountFilter> filters,
                                                       Commitment commitment = Commitment::Finalized);
  // getBalance, lamports.
  Call<ResponseValue<Lamports>> GetBalance(PublicKey account, Commitment commitment = Commitment::Finalized);
  // getMinimumBalanceForRentExemption: lamports an account of `dataLength` bytes needs to be rent-exempt.
  Call<Lamports> GetMinimumBalanceForRentExemption(std::uint64_t dataLength,
                                                   Commitment commitment = Commitment::Finalized);

  // ---- blockhashes and fees -------------------------------------------------------------------------------

  // A recent blockhash and the fee per signature. Asks getRecentBlockhash first; a node that has removed
  // it (-32601) is asked getLatestBlockhash and getFeeForMessage instead (5000 lamports when it cannot
  // price the message), and the client remembers which the node supports. The same shape either way.
  Call<ResponseValue<RecentBlockhash>> GetRecentBlockhash(Commitment commitment = Commitment::Finalized);
  Call<ResponseValue<LatestBlockhash>> GetLatestBlockhash(Commitment commitment = Commitment::Finalized);
  // getFeeForMessage: lamports the node would charge for the message; none when it cannot say.
  Call<ResponseValue<std::optional<Lamports>>> GetFeeForMessage(core::Bytes messageBytes,
                                                                Commitment commitment = Commitment::Finalized);
  // getRecentPrioritizationFees over the accounts a transaction writes (at most 128): one entry per recent
  // slot the node keeps (150 on Agave).
  Call<std::vector<PrioritizationFee>> GetRecentPrioritizationFees(std::vector<PublicKey> writableAccounts);
  Call<ResponseValue<bool>> IsBlockhashValid(Blockhash blockhash, Commitment commitment = Commitment::Finalized);
  // getBlockHeight: the height a blockhash's lastValidBlockHeight is compared with.
  Call<std::uint64_t> GetBlockHeight(Commitment commitment = Commitment::Finalized);

  // ---- transactions ---------------------------------------------------------------------------------------

  // sendTransaction of signed wire bytes, base64. Success means the node accepted it, not that it
  // landed: follow the signature with GetSignatureStatuses. A failed preflight is error -32002 whose
  // data (RpcResponseParser::SimulationData) holds the simulation's error and logs.
  Call<Signature> SendTransaction(core::Bytes wire, SendOptions options = {});
  // The same for a fully signed transaction (fails before sending when it cannot be serialized).
  Call<Signature> SendTransaction(const Transaction& transaction, SendOptions options = {});
  // simulateTransaction of wire bytes, base64, without signature verification.
  Call<ResponseValue<SimulationResult>> SimulateTransaction(core::Bytes wire,
                                                            Commitment commitment = Commitment::Finalized);
  // getSignatureStatuses (at most 256 signatures); none where the node does not know the signature.
  Call<ResponseValue<std::vector<std::optional<SignatureStatus>>>> GetSignatureStatuses(
      std::vector<Signature> signatures, bool searchTransactionHistory = true);
  // requestAirdrop (development and test clusters): the airdrop transaction's signature.
  Call<Signature> RequestAirdrop(PublicKey account, Lamports amount, Commitment commitment = Commitment::Finalized);

  // ---- digital assets (DAS, an indexing provider's addition) -------------------------------------------

  // getAssetsByOwner: page `page` (from 1) of at most `limit` assets of `owner`, fungible holdings
  // included, empty ones too (showFungible, showZeroBalance), as the token accounts list them. A node
  // without the method answers -32601; the client remembers that.
  Call<DigitalAssetPage> GetAssetsByOwner(PublicKey owner, std::uint32_t page, std::uint32_t limit);
  // Whether the node answers getAssetsByOwner, as learnt from its answers: a page means yes, method not
  // found means no; other failures decide nothing.
  enum class AssetApi { Unknown, Answered, Missing };
  AssetApi KnownAssetApi() const { return _assetApi; }

  // ---- the node -------------------------------------------------------------------------------------------

  // getHealth: "ok" when healthy (an unhealthy node answers error -32005).
  Call<std::string> GetHealth();
  Call<NodeVersion> GetVersion();

  // Which recent-blockhash method the node is known to answer (learnt from the first request).
  enum class BlockhashSource { Unknown, RecentBlockhash, LatestBlockhash };
  BlockhashSource KnownBlockhashSource() const { return _blockhashSource; }

 private:
  // One request and its raw answer.
  struct Exchange {
    std::uint64_t id = 0;
    std::string request;
    core::HttpResponse response;
  };
  core::Task<Exchange> Send(std::string method, std::string paramsJson);
  // Sends one request and parses its answer with `parse`. Defined (and instantiated) in the source only.
  template <class T>
  Call<T> Request(std::string method, std::string paramsJson, RequestResult<T> (*parse)(const RpcAnswer&));
  Call<ResponseValue<RecentBlockhash>> RecentBlockhashFromLatest(Commitment commitment);

  std::string _url;
  std::string _loggedUrl;
  core::HttpClient& _http;
  RpcSettings _settings;
  std::uint64_t _nextId = 1;
  BlockhashSource _blockhashSource = BlockhashSource::Unknown;
  AssetApi _assetApi = AssetApi::Unknown;
};

}  // namespace vantry::chain
