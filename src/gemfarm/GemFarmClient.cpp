/*
 * Reads gem farm accounts, subscribes to them and sends the farm program's instructions through a
 * Solana node. The public methods are thin: reads end in QueryAll or ReadOne, subscriptions in
 * SubscribeTo, and sends build an instruction that passes through SendInstructionAsync to
 * SignAndSendOne. Account data from queries, single reads and notifications takes one path,
 * through Decode to the type's own Deserialize. Reads report a bad address or undecodable data as
 * a failed Result and keep the node's answer in rpc, while subscriptions and sends report refusals
 * and node failures alike as a RequestResult. The coroutines own their arguments and do not refer
 * back to the client.
 */
#include "gemfarm/GemFarmClient.h"

#include <string>
#include <utility>
#include <vector>

#include "chain/Base58.h"
#include "chain/Base64.h"
#include "chain/ComputeBudget.h"
#include "chain/Transaction.h"
#include "core/Log.h"

namespace vantry::gemfarm {

namespace {

using chain::Commitment;
using chain::PublicKey;

// A failure that never reached the node (bad input, a builder's or the signing's error).
template <class T>
chain::RequestResult<T> Refused(std::string reason) {
  // Only the reason is set; the other members keep their defaults, so nothing in the result
  // pretends to be a node's answer.
  chain::RequestResult<T> refused;
  refused.reason = std::move(reason);
  return refused;
}

// The account's data as a T: the first data text decoded from base64 and read from offset 0. None when
// the account holds another type; a failure when the data is missing, not base64 or too short.
template <class T>
core::Result<std::optional<T>> Decode(const chain::AccountInfo& account) {
  // front() below needs at least one element. In a base64 answer the data text comes first and the
  // name of the encoding second, so the first element is the one to decode.
  if (account.data.empty()) return core::Fail("the account carries no data");
  auto bytes = chain::Base64::Decode(account.data.front());
  if (!bytes) return core::Fail("the account's data is not base64");
  // The decoded bytes live only until this return. The record can leave because its keys, numbers
  // and arrays hold their own data instead of pointing into the bytes.
  return T::Deserialize(*bytes);
}

// getProgramAccounts with the one memcmp filter of T's discriminator.
template <class T>
GemFarmClient::Query<T> QueryAll(std::shared_ptr<chain::RpcClient> rpc, std::string programAddress,
                                 Commitment commitment) {
  // Parsed before any request, so a mistyped address costs no round trip and is quoted in the
  // failure.
  const auto program = PublicKey::FromBase58(programAddress);
  if (!program) co_return core::Fail("not a program address: " + programAddress);
  auto discriminator = chain::Base58::Decode(T::ACCOUNT_DISCRIMINATOR_B58);
  if (!discriminator) co_return core::Fail("the discriminator text is not base58");
  std::vector<chain::AccountFilter> filters;
  // The node compares these bytes with the start of each account, where the discriminator stands,
  // so the program's accounts of other types are not sent back at all.
  filters.push_back(chain::AccountFilter::Memcmp(0, std::move(*discriminator)));
  auto answer = co_await rpc->GetProgramAccounts(*program, std::move(filters), commitment);
  // The node's answer is kept whole, whether it succeeded or not, and the records start out
  // absent. A caller therefore has two levels to look at: the outer Result for bad input or data,
  // and rpc for the request itself.
  GemFarmClient::ProgramAccountsResult<T> result{std::move(answer), std::nullopt};
  // The order of the tests matters: the list is looked at only once the request is known to have
  // succeeded. A failed request and an empty list both return without records, and rpc tells them
  // apart.
  if (!result.rpc || result.rpc.result->empty()) co_return result;
  std::vector<std::optional<T>> records;
  records.reserve(result.rpc.result->size());
  // One entry is pushed for each account, in the node's order, so records[i] belongs to the
  // account at index i of the answer.
  for (const chain::ProgramAccount& entry : *result.rpc.result) {
    auto record = Decode<T>(entry.account);
    // One account that does not decode fails the whole query, and its address is put in the
    // reason. An account of another type is no failure: it is pushed as an empty entry, which
    // keeps the indexes aligned.
    if (!record) co_return core::Fail("account " + entry.publicKey.ToBase58() + ": " + record.Error());
    records.push_back(std::move(record).Value());
  }
  // Set only after the loop has finished, so a caller never sees a partly filled list.
  result.records = std::move(records);
  co_return result;
}

// getAccountInfo with base64 data, decoded as a T when the account exists.
template <class T>
GemFarmClient::Read<T> ReadOne(std::shared_ptr<chain::RpcClient> rpc, std::string accountAddress,
                               Commitment commitment) {
  // The text is kept beside the parsed key because the failure messages below quote it.
  const auto account = PublicKey::FromBase58(accountAddress);
  if (!account) co_return core::Fail("not an account address: " + accountAddress);
  auto answer = co_await rpc->GetAccountInfo(*account, commitment);
  GemFarmClient::AccountResult<T> result{std::move(answer), std::nullopt};
  // A failed request and an account that does not exist both end here without a record. In the
  // second case rpc is a success whose value is empty.
  if (!result.rpc || !result.rpc.result->value) co_return result;
  auto record = Decode<T>(*result.rpc.result->value);
  if (!record) co_return core::Fail("account " + accountAddress + ": " + record.Error());
  // This can still be empty when the account exists but holds another type; the account in rpc
  // then shows that something was found at the address.
  result.record = std::move(record).Value();
  co_return result;
}

// The streaming client's callback for a T subscription. Runs on the streaming client's thread.
template <class T>
chain::StreamingRpcClient::AccountCallback DecodingHandler(std::string accountAddress,
                                                           GemFarmClient::AccountCallback<T> callback) {
  // The handler runs for notifications that arrive after the subscribing call has ended, so it
  // owns its address text and callback. The address serves only the warning below.
  return [address = std::move(accountAddress), callback = std::move(callback)](
             const chain::SubscriptionState& state, const chain::AccountInfoResponse& notification) {
    std::optional<T> record;
    // A notification without an account or without data skips decoding, since Decode would report
    // missing data as a failure. The callback still hears of it, with an empty record.
    if (notification.value && !notification.value->data.empty()) {
      auto decoded = Decode<T>(*notification.value);
      if (!decoded) {
        // The callback has no parameter for an error, so data that does not decode is logged and
        // this notification is dropped. Nothing here ends the subscription, and the next
        // notification is decoded on its own.
        core::Log::Warning("A notification of " + address + " does not decode: " + decoded.Error());
        return;
      }
      record = std::move(decoded).Value();
    }
    // An empty callback is skipped only here, after decoding, so undecodable data is logged even
    // when nobody listens.
    if (callback) callback(state, notification, record);
  };
}

// Checks its input, wraps the callback in the decoding handler and waits for the subscription. The
// refusals have the same type as the streaming client's own answer, so the caller looks for a
// failure in one place.
template <class T>
GemFarmClient::Subscription SubscribeTo(std::shared_ptr<chain::StreamingRpcClient> streaming,
                                        std::string accountAddress, GemFarmClient::AccountCallback<T> callback,
                                        Commitment commitment) {
  // A client built without a streaming client can still read and send; only its subscriptions are
  // refused, and this test keeps the null pointer from being used below.
  if (!streaming) co_return Refused<chain::SubscriptionHandle>("no streaming client to subscribe with");
  const auto account = PublicKey::FromBase58(accountAddress);
  if (!account) co_return Refused<chain::SubscriptionHandle>("not an account address: " + accountAddress);
  // This moves the address text away, so the check above, which quotes it, has to stay in front.
  // The parsed key is separate and remains usable for the subscription.
  auto handler = DecodingHandler<T>(std::move(accountAddress), std::move(callback));
  co_return co_await streaming->SubscribeAccount(*account, std::move(handler), commitment);
}

// A transaction of the one instruction (with the compute budget of `fees` in front): blockhash at
// finalized, every required signature through the callback (fee payer first), each checked against the
// message, then sent with preflight at finalized.
GemFarmClient::Send SignAndSendOne(std::shared_ptr<chain::RpcClient> rpc, chain::PriorityFeeSettings fees,
                                   GemFarmProgram::Instruction instruction, PublicKey feePayer,
                                   GemFarmClient::SigningCallback sign) {
  using chain::Signature;
  // The builder's error travels inside the argument and is reported here, which is why the send
  // methods below pass their instruction on without looking at it.
  if (!instruction) co_return Refused<Signature>("the instruction could not be built: " + instruction.Error());
  // Tested before the first request, so a call that could not be signed anyway does not reach the
  // node.
  if (!sign) co_return Refused<Signature>("no signing callback was given");
  // The blockhash becomes part of the message and expires after a while, so it is fetched as late
  // as possible: after the input checks and just before the transaction is made. A signing
  // callback that takes too long can still let it run out.
  auto blockhash = co_await rpc->GetRecentBlockhash(Commitment::Finalized);
  // Passed on as the node gave it, only under the result type of a send, so the caller can tell it
  // from a refusal made here.
  if (!blockhash) co_return blockhash.FailureAs<Signature>();

  // The transaction takes a list, even for one instruction. Value() may be used because the failed
  // case has returned above.
  const std::vector<chain::TransactionInstruction> one{std::move(instruction).Value()};
  auto created = chain::Transaction::Create(feePayer, one, blockhash.result->value.blockhash);
  if (!created) co_return Refused<Signature>("the transaction could not be made: " + created.Error());
  // Planned on the unsigned message: the signatures below cover the budget's instructions too.
  auto budgeting = chain::ComputeBudget::AddTo(*rpc, fees, std::move(created).Value());
  // The message must stay as it is from here on. Signatures are made over its bytes, so an
  // instruction added after the loop would make them all invalid.
  chain::Transaction transaction = (co_await budgeting).transaction;
  const auto keys = transaction.Message().SignerKeys();
  // The signers are copied out first because AddSignature changes the transaction while the loop
  // runs.
  const std::vector<PublicKey> signers(keys.begin(), keys.end());
  // The callback is called once for each required signer, so a single callback has to serve them
  // all and choose by the key it gets. If the fee payer is also the only signer of the
  // instruction, there is one call; if they are two different keys, there are two.
  for (const PublicKey& signer : signers) {
    auto signature = sign(transaction.MessageBytes(), signer);
    // The first missing signature ends the send. Signatures already collected are dropped with the
    // transaction, and nothing has been submitted.
    if (!signature) co_return Refused<Signature>("no signature of " + signer.ToBase58() + ": " + signature.Error());
    // A callback that signed with the wrong key is caught here, under the address of the signer
    // concerned, instead of coming back as a general rejection by the node.
    auto added = transaction.AddSignature(signer, signature.Value());
    if (!added)
      co_return Refused<Signature>("the signature of " + signer.ToBase58() + " was refused: " + added.Error());
  }
  chain::SendOptions options;
  // Change this only together with the commitment of the blockhash request. A preflight against
  // finalized state does not know a blockhash that was fetched at a lower level and is not
  // finalized yet.
  options.preflightCommitment = Commitment::Finalized;
  // Success means that the node accepted the transaction and answered with its signature, not that
  // the transaction has been confirmed. A caller that depends on the effect has to wait for
  // confirmation itself.
  co_return co_await rpc->SendTransaction(transaction, options);
}

}  // namespace

// Both clients are shared pointers, so a read, subscription or send in progress holds its own
// reference and does not need this object to stay alive. The fee settings given here go into every
// send, and the error table is built once.
GemFarmClient::GemFarmClient(std::shared_ptr<chain::RpcClient> rpcClient,
                             std::shared_ptr<chain::StreamingRpcClient> streamingRpcClient, const PublicKey& programId,
                             chain::PriorityFeeSettings priorityFees)
    : _rpc(std::move(rpcClient)),
      _streaming(std::move(streamingRpcClient)),
      _programId(programId),
      _priorityFees(priorityFees),
      _errors(BuildErrorsDictionary()) {}

// ---- reads and queries ----------------------------------------------------------------------------------

GemFarmClient::Query<Farm> GemFarmClient::GetFarmsAsync(std::string programAddress, Commitment commitment) const {
  // Test each record before using it: an entry is empty where the account turned out not to be a
  // Farm.
  return QueryAll<Farm>(_rpc, std::move(programAddress), commitment);
}
GemFarmClient::Query<Farmer> GemFarmClient::GetFarmersAsync(std::string programAddress, Commitment commitment) const {
  // The type is the only filter, so this returns the farmers of all the program's farms. A caller
  // who wants one farm compares each record's Farm.
  return QueryAll<Farmer>(_rpc, std::move(programAddress), commitment);
}
GemFarmClient::Query<AuthorizationProof> GemFarmClient::GetAuthorizationProofsAsync(std::string programAddress,
                                                                                    Commitment commitment) const {
  // Covers the proofs of all farms as well; the Farm and AuthorizedFunder of a record tell whom it
  // concerns.
  return QueryAll<AuthorizationProof>(_rpc, std::move(programAddress), commitment);
}
GemFarmClient::Read<Farm> GemFarmClient::GetFarmAsync(std::string accountAddress, Commitment commitment) const {
  return ReadOne<Farm>(_rpc, std::move(accountAddress), commitment);
}
GemFarmClient::Read<Farmer> GemFarmClient::GetFarmerAsync(std::string accountAddress, Commitment commitment) const {
  // The address is that of the farmer account, not of the staker's wallet, which the record holds
  // as Identity.
  return ReadOne<Farmer>(_rpc, std::move(accountAddress), commitment);
}
GemFarmClient::Read<AuthorizationProof> GemFarmClient::GetAuthorizationProofAsync(std::string accountAddress,
                                                                                  Commitment commitment) const {
  return ReadOne<AuthorizationProof>(_rpc, std::move(accountAddress), commitment);
}

// ---- subscriptions --------------------------------------------------------------------------------------

GemFarmClient::Subscription GemFarmClient::SubscribeFarmAsync(std::string accountAddress,
                                                              AccountCallback<Farm> callback,
                                                              Commitment commitment) const {
  // The pointer is passed on unchecked because SubscribeTo answers a missing streaming client with
  // a refusal.
  return SubscribeTo<Farm>(_streaming, std::move(accountAddress), std::move(callback), commitment);
}
GemFarmClient::Subscription GemFarmClient::SubscribeFarmerAsync(std::string accountAddress,
                                                                AccountCallback<Farmer> callback,
                                                                Commitment commitment) const {
  // A notification carries the account's whole state, so the callback gets a complete Farmer each
  // time and has no differences to merge.
  return SubscribeTo<Farmer>(_streaming, std::move(accountAddress), std::move(callback), commitment);
}
GemFarmClient::Subscription GemFarmClient::SubscribeAuthorizationProofAsync(
    std::string accountAddress, AccountCallback<AuthorizationProof> callback, Commitment commitment) const {
  return SubscribeTo<AuthorizationProof>(_streaming, std::move(accountAddress), std::move(callback), commitment);
}

// ---- sends ----------------------------------------------------------------------------------------------
// Each builds its instruction at once (so the arguments, spans included, need not outlive the call) and
// hands it to the one sign-and-send.

GemFarmClient::Send GemFarmClient::SendInstructionAsync(GemFarmProgram::Instruction instruction,
                                                        const PublicKey& feePayer,
                                                        SigningCallback signingCallback) const {
  // The fee settings and the fee payer are copied into the coroutine, and the instruction and
  // callback are moved there. This function and the send methods below are plain functions, not
  // coroutines; as coroutines they could keep references to the caller's arguments beyond the
  // call.
  return SignAndSendOne(_rpc, _priorityFees, std::move(instruction), feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendInitFarmAsync(const InitFarmAccounts& accounts, std::uint8_t bumpAuth,
                                                     std::uint8_t bumpTreasury, RewardType rewardTypeA,
                                                     RewardType rewardTypeB, const FarmConfig& farmConfig,
                                                     const std::optional<MaxCounts>& maxCounts,
                                                     const PublicKey& farmTreasury, const PublicKey& feePayer,
                                                     SigningCallback signingCallback, const PublicKey& programId,
                                                     ExtraAccounts extraAccounts) const {
  // Only maxCounts may be absent; the farm's configuration and both reward types have to be given.
  // The types stand in the order A, B, and a swapped pair would compile.
  return SendInstructionAsync(GemFarmProgram::InitFarm(accounts, bumpAuth, bumpTreasury, rewardTypeA, rewardTypeB,
                                                       farmConfig, maxCounts, farmTreasury, programId, extraAccounts),
                              feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendUpdateFarmAsync(const UpdateFarmAccounts& accounts,
                                                       const std::optional<FarmConfig>& config,
                                                       const std::optional<PublicKey>& manager,
                                                       const std::optional<MaxCounts>& maxCounts,
                                                       const PublicKey& feePayer, SigningCallback signingCallback,
                                                       const PublicKey& programId, ExtraAccounts extraAccounts) const {
  // The three settings are optional one by one, and an absent one reaches the builder as absent. A
  // new manager can thus be sent without restating the configuration.
  return SendInstructionAsync(
      GemFarmProgram::UpdateFarm(accounts, config, manager, maxCounts, programId, extraAccounts), feePayer,
      std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendPayoutFromTreasuryAsync(const PayoutFromTreasuryAccounts& accounts,
                                                               std::uint8_t bumpAuth, std::uint8_t bumpTreasury,
                                                               std::uint64_t lamports, const PublicKey& feePayer,
                                                               SigningCallback signingCallback,
                                                               const PublicKey& programId,
                                                               ExtraAccounts extraAccounts) const {
  // The amount is in lamports, not SOL: half a SOL is 500000000.
  return SendInstructionAsync(
      GemFarmProgram::PayoutFromTreasury(accounts, bumpAuth, bumpTreasury, lamports, programId, extraAccounts),
      feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendAddToBankWhitelistAsync(const AddToBankWhitelistAccounts& accounts,
                                                               std::uint8_t bumpAuth, std::uint8_t whitelistType,
                                                               const PublicKey& feePayer,
                                                               SigningCallback signingCallback,
                                                               const PublicKey& programId,
                                                               ExtraAccounts extraAccounts) const {
  // whitelistType is a plain byte, not an enum, and goes to the builder as given. It stands next
  // to bumpAuth, which has the same type, so the compiler does not notice an exchange.
  return SendInstructionAsync(
      GemFarmProgram::AddToBankWhitelist(accounts, bumpAuth, whitelistType, programId, extraAccounts), feePayer,
      std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendRemoveFromBankWhitelistAsync(const RemoveFromBankWhitelistAccounts& accounts,
                                                                    std::uint8_t bumpAuth, std::uint8_t bumpWl,
                                                                    const PublicKey& feePayer,
                                                                    SigningCallback signingCallback,
                                                                    const PublicKey& programId,
                                                                    ExtraAccounts extraAccounts) const {
  // Takes the bump bumpWl where adding takes a whitelist type, so the arguments of the two calls
  // cannot be reused for each other.
  return SendInstructionAsync(
      GemFarmProgram::RemoveFromBankWhitelist(accounts, bumpAuth, bumpWl, programId, extraAccounts), feePayer,
      std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendInitFarmerAsync(const InitFarmerAccounts& accounts, const PublicKey& feePayer,
                                                       SigningCallback signingCallback, const PublicKey& programId,
                                                       ExtraAccounts extraAccounts) const {
  // Nothing but the accounts describes the new farmer; there are no bumps or settings to pass.
  return SendInstructionAsync(GemFarmProgram::InitFarmer(accounts, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendStakeAsync(const StakeAccounts& accounts, std::uint8_t bumpAuth,
                                                  std::uint8_t bumpFarmer, const PublicKey& feePayer,
                                                  SigningCallback signingCallback, const PublicKey& programId,
                                                  ExtraAccounts extraAccounts) const {
  // No amount is passed: the instruction gets only the accounts and two bumps.
  return SendInstructionAsync(GemFarmProgram::Stake(accounts, bumpAuth, bumpFarmer, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendUnstakeAsync(const UnstakeAccounts& accounts, std::uint8_t bumpAuth,
                                                    std::uint8_t bumpTreasury, std::uint8_t bumpFarmer,
                                                    bool skipRewards, const PublicKey& feePayer,
                                                    SigningCallback signingCallback, const PublicKey& programId,
                                                    ExtraAccounts extraAccounts) const {
  // Three bumps of the same type come before the flag, in the order authority, treasury, farmer,
  // and the builder expects the same order.
  return SendInstructionAsync(
      GemFarmProgram::Unstake(accounts, bumpAuth, bumpTreasury, bumpFarmer, skipRewards, programId, extraAccounts),
      feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendClaimAsync(const ClaimAccounts& accounts, std::uint8_t bumpAuth,
                                                  std::uint8_t bumpFarmer, std::uint8_t bumpPotA, std::uint8_t bumpPotB,
                                                  const PublicKey& feePayer, SigningCallback signingCallback,
                                                  const PublicKey& programId, ExtraAccounts extraAccounts) const {
  // Four bytes in a row are easy to mix up: authority, farmer, then pot A and pot B. A wrong order
  // compiles and shows only when the transaction is checked.
  return SendInstructionAsync(
      GemFarmProgram::Claim(accounts, bumpAuth, bumpFarmer, bumpPotA, bumpPotB, programId, extraAccounts), feePayer,
      std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendFlashDepositAsync(const FlashDepositAccounts& accounts, std::uint8_t bumpFarmer,
                                                         std::uint8_t bumpVaultAuth, std::uint8_t bumpRarity,
                                                         std::uint64_t amount, const PublicKey& feePayer,
                                                         SigningCallback signingCallback, const PublicKey& programId,
                                                         ExtraAccounts extraAccounts) const {
  // The three bumps are bytes and the amount has 64 bits. An amount put in a bump's place would be
  // narrowed to a byte, so the order matters here too.
  return SendInstructionAsync(
      GemFarmProgram::FlashDeposit(accounts, bumpFarmer, bumpVaultAuth, bumpRarity, amount, programId, extraAccounts),
      feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendRefreshFarmerAsync(const RefreshFarmerAccounts& accounts, std::uint8_t bump,
                                                          const PublicKey& feePayer, SigningCallback signingCallback,
                                                          const PublicKey& programId,
                                                          ExtraAccounts extraAccounts) const {
  // Who has to sign follows from the built message, not from this method's name; SignAndSendOne
  // asks for those signers and the fee payer.
  return SendInstructionAsync(GemFarmProgram::RefreshFarmer(accounts, bump, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendRefreshFarmerSignedAsync(
    const RefreshFarmerSignedAccounts& accounts, std::uint8_t bump, bool reenroll, const PublicKey& feePayer,
    SigningCallback signingCallback, const PublicKey& programId, ExtraAccounts extraAccounts) const {
  // Has its own accounts type and the extra reenroll flag, so it cannot stand in for the plain
  // refresh without changes at the call.
  return SendInstructionAsync(GemFarmProgram::RefreshFarmerSigned(accounts, bump, reenroll, programId, extraAccounts),
                              feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendAuthorizeFunderAsync(const AuthorizeFunderAccounts& accounts,
                                                            const PublicKey& feePayer, SigningCallback signingCallback,
                                                            const PublicKey& programId,
                                                            ExtraAccounts extraAccounts) const {
  // The accounts name the funder and the farm, so no further argument is needed.
  return SendInstructionAsync(GemFarmProgram::AuthorizeFunder(accounts, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendDeauthorizeFunderAsync(const DeauthorizeFunderAccounts& accounts,
                                                              std::uint8_t bump, const PublicKey& feePayer,
                                                              SigningCallback signingCallback,
                                                              const PublicKey& programId,
                                                              ExtraAccounts extraAccounts) const {
  // Unlike the authorization, this one needs a bump from the caller.
  return SendInstructionAsync(GemFarmProgram::DeauthorizeFunder(accounts, bump, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendFundRewardAsync(const FundRewardAccounts& accounts, std::uint8_t bumpProof,
                                                       std::uint8_t bumpPot,
                                                       const std::optional<VariableRateConfig>& variableRateConfig,
                                                       const std::optional<FixedRateConfig>& fixedRateConfig,
                                                       const PublicKey& feePayer, SigningCallback signingCallback,
                                                       const PublicKey& programId, ExtraAccounts extraAccounts) const {
  // Both configurations are optional and independent. Nothing here chooses between them or demands
  // one, so the builder receives them exactly as the caller left them.
  return SendInstructionAsync(GemFarmProgram::FundReward(accounts, bumpProof, bumpPot, variableRateConfig,
                                                         fixedRateConfig, programId, extraAccounts),
                              feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendCancelRewardAsync(const CancelRewardAccounts& accounts, std::uint8_t bumpAuth,
                                                         std::uint8_t bumpPot, const PublicKey& feePayer,
                                                         SigningCallback signingCallback, const PublicKey& programId,
                                                         ExtraAccounts extraAccounts) const {
  // The bumps go in the order authority, pot, while funding takes proof, pot.
  return SendInstructionAsync(GemFarmProgram::CancelReward(accounts, bumpAuth, bumpPot, programId, extraAccounts),
                              feePayer, std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendLockRewardAsync(const LockRewardAccounts& accounts, const PublicKey& feePayer,
                                                       SigningCallback signingCallback, const PublicKey& programId,
                                                       ExtraAccounts extraAccounts) const {
  // Takes no bump and no amount, unlike funding and cancelling.
  return SendInstructionAsync(GemFarmProgram::LockReward(accounts, programId, extraAccounts), feePayer,
                              std::move(signingCallback));
}

GemFarmClient::Send GemFarmClient::SendAddRaritiesToBankAsync(
    const AddRaritiesToBankAccounts& accounts, std::uint8_t bumpAuth, std::span<const RarityConfig> rarityConfigs,
    const PublicKey& feePayer, SigningCallback signingCallback, const PublicKey& programId,
    ExtraAccounts extraAccounts) const {
  // The span is read while the instruction is being built, before this call returns, so the caller
  // may pass a temporary array and discard it while the send is still running.
  return SendInstructionAsync(
      GemFarmProgram::AddRaritiesToBank(accounts, bumpAuth, rarityConfigs, programId, extraAccounts), feePayer,
      std::move(signingCallback));
}

}  // namespace vantry::gemfarm
