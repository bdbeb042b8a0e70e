#pragma once
// GemFarmClient: the whole client of the gem-farm program over the chain layer. It reads and decodes the
// program's accounts (one account, or every account of a type), subscribes to changes of one account, and
// signs and sends each of the eighteen instructions as a transaction of that one instruction.
//
// Results: a failed RPC call is not a failure of the client; its RequestResult (with the reason) is handed
// on with no record attached. The client itself fails (the outer core::Result) only when the caller's
// address is not a key or an account's data does not decode (bad base64, shorter than its fields).
//
// Threads: every operation is called on the main thread and its task resumes there. Subscription
// callbacks run on the streaming client's own thread, as it delivers notifications; the client does not
// hand them over, so a callback that touches scene objects posts to the main-thread dispatcher itself.
// The client has no state that changes after construction: calls may overlap freely.
// Lifetime: each task keeps the RPC and streaming clients alive (shared ownership) until it ends, so the
// GemFarmClient itself may go away while its tasks run.
//
// Sections: results and callbacks · construction · reads and queries · subscriptions · sends.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "chain/Commitment.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/PublicKey.h"
#include "chain/RequestResult.h"
#include "chain/RpcClient.h"
#include "chain/RpcRecords.h"
#include "chain/Signature.h"
#include "chain/StreamingRpcClient.h"
#include "chain/TransactionInstruction.h"
#include "core/Bytes.h"
#include "core/Result.h"
#include "core/Task.h"
#include "gemfarm/AuthorizationProof.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/GemFarmErrorKind.h"
#include "gemfarm/GemFarmProgram.h"

namespace vantry::gemfarm {

class GemFarmClient {
 public:
  // ==================== Results and callbacks ======================================================

  // A program-wide query: the RPC result as received, and the decoded records in the order the node
  // listed the accounts (none where an account holds another type). No list when the call failed or
  // found no account.
  template <class T>
  struct ProgramAccountsResult {
    chain::RequestResult<std::vector<chain::ProgramAccount>> rpc;
    std::optional<std::vector<std::optional<T>>> records;
  };
  // A single read: the RPC result as received, and the record when the account exists and is a T.
  template <class T>
  struct AccountResult {
    chain::RequestResult<chain::AccountInfoResponse> rpc;
    std::optional<T> record;
  };
  template <class T>
  using Query = core::Task<core::Result<ProgramAccountsResult<T>>>;
  template <class T>
  using Read = core::Task<core::Result<AccountResult<T>>>;

  // Called once per notification, in arrival order, on the streaming client's thread: the subscription
  // state, the notification as received, and its record (none when the account is gone, holds no data
  // or holds another type). A notification whose data does not decode is logged as a warning and does
  // not reach the callback.
  template <class T>
  using AccountCallback =
      std::function<void(const chain::SubscriptionState&, const chain::AccountInfoResponse&, const std::optional<T>&)>;
  using Subscription = core::Task<chain::RequestResult<chain::SubscriptionHandle>>;

  // Signs `message` (the compiled message's bytes) for `signer` and gives back the signature. Called on
  // the main thread, once for each key the transaction must carry a signature of, fee payer first.
  using SigningCallback =
      std::function<core::Result<chain::Signature>(core::ByteView message, const chain::PublicKey& signer)>;
  // The node's answer to sendTransaction: the transaction's signature on success. Errors of the builder,
  // the blockhash request and the signing end the send as failures with their reason (nothing is sent).
  using Send = core::Task<chain::RequestResult<chain::Signature>>;
  using ExtraAccounts = GemFarmProgram::ExtraAccounts;

  // Program error codes and their names; kept, never used to translate (the program's codes are passed
  // on as numbers).
  using ErrorsDictionary = std::map<std::uint32_t, GemFarmErrorKind>;

  // ==================== Construction ===============================================================

  // `streamingRpcClient` may be null: subscriptions then fail with a reason. `programId` is kept for
  // callers; every operation takes its program as an argument. `priorityFees` is the compute budget every
  // send carries in front of its instruction (ComputeBudget, planned against `rpcClient`); Off, the
  // default, sends exactly the one instruction.
  GemFarmClient(std::shared_ptr<chain::RpcClient> rpcClient,
                std::shared_ptr<chain::StreamingRpcClient> streamingRpcClient, const chain::PublicKey& programId,
                chain::PriorityFeeSettings priorityFees = {});

  const chain::PublicKey& ProgramId() const { return _programId; }
  // The table built once while the client was constructed.
  const ErrorsDictionary& ProgramErrors() const { return _errors; }
  // Empty: no error code of the program is given a name.
  static ErrorsDictionary BuildErrorsDictionary() { return {}; }

  // ==================== Reads and queries ==========================================================
  // Queries send getProgramAccounts with one filter, memcmp at offset 0 with the type's discriminator
  // (its base58 text, e.g. "U2qzmZH87sw" for Farm), and no data-size filter. Reads send getAccountInfo
  // with base64 data.

  Query<Farm> GetFarmsAsync(std::string programAddress,
                            chain::Commitment commitment = chain::Commitment::Finalized) const;
  Query<Farmer> GetFarmersAsync(std::string programAddress,
                                chain::Commitment commitment = chain::Commitment::Finalized) const;
  Query<AuthorizationProof> GetAuthorizationProofsAsync(
      std::string programAddress, chain::Commitment commitment = chain::Commitment::Finalized) const;
  Read<Farm> GetFarmAsync(std::string accountAddress,
                          chain::Commitment commitment = chain::Commitment::Finalized) const;
  Read<Farmer> GetFarmerAsync(std::string accountAddress,
                              chain::Commitment commitment = chain::Commitment::Finalized) const;
  Read<AuthorizationProof> GetAuthorizationProofAsync(
      std::string accountAddress, chain::Commitment commitment = chain::Commitment::Finalized) const;

  // ==================== Subscriptions ==============================================================
  // Each yields the streaming client's handle once the node has confirmed the subscription; end it with
  // the streaming client's Unsubscribe. Fails (nothing subscribed) when the address is not a key.

  Subscription SubscribeFarmAsync(std::string accountAddress, AccountCallback<Farm> callback,
                                  chain::Commitment commitment = chain::Commitment::Finalized) const;
  Subscription SubscribeFarmerAsync(std::string accountAddress, AccountCallback<Farmer> callback,
                                    chain::Commitment commitment = chain::Commitment::Finalized) const;
  Subscription SubscribeAuthorizationProofAsync(std::string accountAddress,
                                                AccountCallback<AuthorizationProof> callback,
                                                chain::Commitment commitment = chain::Commitment::Finalized) const;

  // ==================== Sends ======================================================================
  // One per builder of GemFarmProgram, with the builder's arguments, then the fee payer, the signing
  // callback and the program. The transaction holds exactly that one instruction (after the compute
  // budget's two when priority fees are on), its blockhash comes from getRecentBlockhash (finalized), and
  // it is sent with preflight at finalized. `extraAccounts` are
  // appended after the listed accounts (none by default), as the builders do.

  // Any built instruction (a builder's result), sent as the eighteen are.
  Send SendInstructionAsync(GemFarmProgram::Instruction instruction, const chain::PublicKey& feePayer,
                            SigningCallback signingCallback) const;

  Send SendInitFarmAsync(const InitFarmAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpTreasury,
                         RewardType rewardTypeA, RewardType rewardTypeB, const FarmConfig& farmConfig,
                         const std::optional<MaxCounts>& maxCounts, const chain::PublicKey& farmTreasury,
                         const chain::PublicKey& feePayer, SigningCallback signingCallback,
                         const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendUpdateFarmAsync(const UpdateFarmAccounts& accounts, const std::optional<FarmConfig>& config,
                           const std::optional<chain::PublicKey>& manager, const std::optional<MaxCounts>& maxCounts,
                           const chain::PublicKey& feePayer, SigningCallback signingCallback,
                           const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendPayoutFromTreasuryAsync(const PayoutFromTreasuryAccounts& accounts, std::uint8_t bumpAuth,
                                   std::uint8_t bumpTreasury, std::uint64_t lamports, const chain::PublicKey& feePayer,
                                   SigningCallback signingCallback, const chain::PublicKey& programId,
                                   ExtraAccounts extraAccounts = {}) const;
  Send SendAddToBankWhitelistAsync(const AddToBankWhitelistAccounts& accounts, std::uint8_t bumpAuth,
                                   std::uint8_t whitelistType, const chain::PublicKey& feePayer,
                                   SigningCallback signingCallback, const chain::PublicKey& programId,
                                   ExtraAccounts extraAccounts = {}) const;
  Send SendRemoveFromBankWhitelistAsync(const RemoveFromBankWhitelistAccounts& accounts, std::uint8_t bumpAuth,
                                        std::uint8_t bumpWl, const chain::PublicKey& feePayer,
                                        SigningCallback signingCallback, const chain::PublicKey& programId,
                                        ExtraAccounts extraAccounts = {}) const;
  Send SendInitFarmerAsync(const InitFarmerAccounts& accounts, const chain::PublicKey& feePayer,
                           SigningCallback signingCallback, const chain::PublicKey& programId,
                           ExtraAccounts extraAccounts = {}) const;
  Send SendStakeAsync(const StakeAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpFarmer,
                      const chain::PublicKey& feePayer, SigningCallback signingCallback,
                      const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendUnstakeAsync(const UnstakeAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpTreasury,
                        std::uint8_t bumpFarmer, bool skipRewards, const chain::PublicKey& feePayer,
                        SigningCallback signingCallback, const chain::PublicKey& programId,
                        ExtraAccounts extraAccounts = {}) const;
  Send SendClaimAsync(const ClaimAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpFarmer,
                      std::uint8_t bumpPotA, std::uint8_t bumpPotB, const chain::PublicKey& feePayer,
                      SigningCallback signingCallback, const chain::PublicKey& programId,
                      ExtraAccounts extraAccounts = {}) const;
  Send SendFlashDepositAsync(const FlashDepositAccounts& accounts, std::uint8_t bumpFarmer, std::uint8_t bumpVaultAuth,
                             std::uint8_t bumpRarity, std::uint64_t amount, const chain::PublicKey& feePayer,
                             SigningCallback signingCallback, const chain::PublicKey& programId,
                             ExtraAccounts extraAccounts = {}) const;
  Send SendRefreshFarmerAsync(const RefreshFarmerAccounts& accounts, std::uint8_t bump,
                              const chain::PublicKey& feePayer, SigningCallback signingCallback,
                              const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendRefreshFarmerSignedAsync(const RefreshFarmerSignedAccounts& accounts, std::uint8_t bump, bool reenroll,
                                    const chain::PublicKey& feePayer, SigningCallback signingCallback,
                                    const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendAuthorizeFunderAsync(const AuthorizeFunderAccounts& accounts, const chain::PublicKey& feePayer,
                                SigningCallback signingCallback, const chain::PublicKey& programId,
                                ExtraAccounts extraAccounts = {}) const;
  Send SendDeauthorizeFunderAsync(const DeauthorizeFunderAccounts& accounts, std::uint8_t bump,
                                  const chain::PublicKey& feePayer, SigningCallback signingCallback,
                                  const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendFundRewardAsync(const FundRewardAccounts& accounts, std::uint8_t bumpProof, std::uint8_t bumpPot,
                           const std::optional<VariableRateConfig>& variableRateConfig,
                           const std::optional<FixedRateConfig>& fixedRateConfig, const chain::PublicKey& feePayer,
                           SigningCallback signingCallback, const chain::PublicKey& programId,
                           ExtraAccounts extraAccounts = {}) const;
  Send SendCancelRewardAsync(const CancelRewardAccounts& accounts, std::uint8_t bumpAuth, std::uint8_t bumpPot,
                             const chain::PublicKey& feePayer, SigningCallback signingCallback,
                             const chain::PublicKey& programId, ExtraAccounts extraAccounts = {}) const;
  Send SendLockRewardAsync(const LockRewardAccounts& accounts, const chain::PublicKey& feePayer,
                           SigningCallback signingCallback, const chain::PublicKey& programId,
                           ExtraAccounts extraAccounts = {}) const;
  Send SendAddRaritiesToBankAsync(const AddRaritiesToBankAccounts& accounts, std::uint8_t bumpAuth,
                                  std::span<const RarityConfig> rarityConfigs, const chain::PublicKey& feePayer,
                                  SigningCallback signingCallback, const chain::PublicKey& programId,
                                  ExtraAccounts extraAccounts = {}) const;

 private:
  std::shared_ptr<chain::RpcClient> _rpc;
  std::shared_ptr<chain::StreamingRpcClient> _streaming;
  chain::PublicKey _programId;
  chain::PriorityFeeSettings _priorityFees;
  ErrorsDictionary _errors;
};

}  // namespace vantry::gemfarm
