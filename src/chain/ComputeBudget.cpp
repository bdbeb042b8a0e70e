/*
 * Plans a compute-unit limit and price for an unsigned transaction and rebuilds the transaction
 * with them in front. Plan settles the price first, then simulates a probe copy carrying that
 * price and the largest limit, and derives the real limit from the units used. AddTo is the whole
 * path: it reuses a simulated plan or makes a new one, then calls Apply. It must run before
 * signing, since Apply refuses a transaction that holds any signature. Failures along the way go
 * to the log and leave a cheaper plan or the transaction as it was.
 */
#include "chain/ComputeBudget.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "chain/ComputeBudgetProgram.h"
#include "chain/RpcClient.h"
#include "chain/SystemProgram.h"
#include "core/Log.h"

namespace vantry::chain {
namespace {

// The programs the runtime counts 3000 units for when no limit is set (those not moved to BPF).
constexpr std::array BuiltinPrograms{
    SystemProgram::Id,
    ComputeBudgetProgram::Id,
    PublicKey::Literal("Vote111111111111111111111111111111111111111"),
    PublicKey::Literal("BPFLoaderUpgradeab1e11111111111111111111111"),
    PublicKey::Literal("BPFLoader2111111111111111111111111111111111"),
    PublicKey::Literal("BPFLoader1111111111111111111111111111111111"),
    PublicKey::Literal("LoaderV411111111111111111111111111111111111"),
    PublicKey::Literal("Ed25519SigVerify111111111111111111111111111"),
    PublicKey::Literal("KeccakSecp256k11111111111111111111111111111"),
    PublicKey::Literal("Secp256r1SigVerify1111111111111111111111111"),
};

// getRecentPrioritizationFees takes at most this many accounts.
constexpr std::size_t MaxFeeAccounts = 128;

// The instructions a compiled message was made from; compiling them again gives the same accounts
// with the same flags.
std::vector<TransactionInstruction> Decompile(const Message& message) {
  std::vector<TransactionInstruction> out;
  out.reserve(message.instructions.size());
  for (const CompiledInstruction& compiled : message.instructions) {
    // A compiled instruction holds only indices into the message's account keys, and at() throws
    // on one out of range. Signer and writable flags are kept per message, not per instruction, so
    // an account gets the same flags in each instruction that names it.
    TransactionInstruction instruction{message.accountKeys.at(compiled.programIdIndex), {}, compiled.data};
    for (std::uint8_t index : compiled.accountIndices)
      instruction.accounts.push_back(
          {message.accountKeys.at(index), message.IsSigner(index), message.IsWritable(index)});
    out.push_back(std::move(instruction));
  }
  return out;
}

// Goes by program id alone, so any Compute Budget instruction counts, not just one that sets a
// limit or price.
bool SetsBudget(const Message& message) {
  return std::any_of(message.instructions.begin(), message.instructions.end(), [&](const CompiledInstruction& i) {
    return message.accountKeys.at(i.programIdIndex) == ComputeBudgetProgram::Id;
  });
}

// Stops at MaxFeeAccounts, keeping the earliest writable keys in message order, so the fee request
// stays within the size the node accepts.
std::vector<PublicKey> WritableAccounts(const Message& message) {
  std::vector<PublicKey> out;
  for (std::size_t i = 0; i < message.accountKeys.size() && out.size() < MaxFeeAccounts; ++i)
    if (message.IsWritable(i)) out.push_back(message.accountKeys[i]);
  return out;
}

// Asks for the fees recently paid on the accounts this message writes, and takes the configured
// percentile of them. The cap applies here only; a fixed price from the settings is used as given.
// A failed request yields price 0, so planning goes on.
core::Task<std::uint64_t> AutoPrice(RpcClient& rpc, const PriorityFeeSettings& settings, const Message& message) {
  auto asked = rpc.GetRecentPrioritizationFees(WritableAccounts(message));
  auto fees = co_await asked;
  if (!fees) {
    core::Log::Info("The recent priority fees could not be read (" + fees.reason + "); paying none");
    co_return 0;
  }
  std::vector<std::uint64_t> prices;
  prices.reserve(fees.result->size());
  for (const PrioritizationFee& fee : *fees.result) prices.push_back(fee.microLamportsPerUnit);
  co_return std::min(ComputeBudget::Percentile(std::move(prices), settings.percentile),
                     settings.capMicroLamportsPerUnit);
}

}  // namespace

Lamports ComputeBudget::PriorityFee() const {
  constexpr std::uint64_t microPerLamport = 1000000;
  // price × limit / 10^6 rounded up, without overflow: whole lamports per unit, then the remainder
  // (below 10^6 × 2^32, which fits); an absurd price saturates.
  const std::uint64_t whole = microLamportsPerUnit / microPerLamport;
  // For a price of 1500000 and a limit of 200001, whole is 1 and rest is 500000: 200001 lamports
  // plus 100000.5 rounded up to 100001 make 300002. Only the second part needs rounding, as the
  // first is exact.
  const std::uint64_t rest = microLamportsPerUnit % microPerLamport;
  if (whole != 0 && unitLimit > UINT64_MAX / whole) return Lamports(UINT64_MAX);
  const std::uint64_t fromWhole = whole * unitLimit;
  const std::uint64_t fromRest = (rest * unitLimit + microPerLamport - 1) / microPerLamport;
  return Lamports(fromWhole > UINT64_MAX - fromRest ? UINT64_MAX : fromWhole + fromRest);
}

std::vector<TransactionInstruction> ComputeBudget::Instructions() const {
  return {ComputeBudgetProgram::SetComputeUnitLimit(unitLimit),
          ComputeBudgetProgram::SetComputeUnitPrice(microLamportsPerUnit)};
}

core::Result<Transaction> ComputeBudget::Apply(const Transaction& transaction) const {
  const Message& message = transaction.Message();
  // Signature slots exist before signing but are empty; a single filled one is enough to refuse,
  // because recompiling changes the bytes that were signed.
  if (std::any_of(transaction.Signatures().begin(), transaction.Signatures().end(),
                  [](const auto& slot) { return slot.has_value(); }))
    return core::Fail("the transaction is signed already; a compute budget would void its signatures");
  if (SetsBudget(message)) return core::Fail("the transaction sets its own compute budget");
  std::vector<TransactionInstruction> instructions = Instructions();
  // The budget instructions are already in the list, so the transaction's own follow in their
  // original order.
  for (TransactionInstruction& own : Decompile(message)) instructions.push_back(std::move(own));
  return Transaction::Create(message.FeePayer(), instructions, message.recentBlockhash);
}

// The settings and transaction are taken by value so that they live in the coroutine across its
// awaits; the client is held by reference and must outlive the task.
core::Task<std::optional<ComputeBudget>> ComputeBudget::Plan(RpcClient& rpc, PriorityFeeSettings settings,
                                                             Transaction transaction) {
  using Mode = PriorityFeeSettings::Mode;
  if (settings.mode == Mode::Off) co_return std::nullopt;
  ComputeBudget budget;
  budget.microLamportsPerUnit = settings.microLamportsPerUnit;
  if (settings.mode == Mode::Auto) {
    auto priced = AutoPrice(rpc, settings, transaction.Message());
    budget.microLamportsPerUnit = co_await priced;
  }
  // Simulated with the largest limit and the chosen price, so that the units the two instructions cost
  // themselves are counted too.
  const ComputeBudget probe{ComputeBudgetProgram::MaxUnits, budget.microLamportsPerUnit, false};
  // The probe also tests whether a budget can be added at all: a signed transaction, or one with
  // its own budget, ends the planning here with none.
  auto probeTransaction = probe.Apply(transaction);
  if (!probeTransaction) {
    core::Log::Info("No compute budget can be added: " + probeTransaction.Error());
    co_return std::nullopt;
  }
  // Set before the simulation so that every failure below leaves a usable limit. It is counted on
  // the probe's message, so the two added instructions are included: with one instruction of a
  // non-builtin program it is 2 × 3000 + 200000 = 206000.
  budget.unitLimit = DefaultUnitLimit(probeTransaction.Value().Message());
  // The probe is still unsigned, so serializing has to allow empty signature slots.
  auto wire = probeTransaction.Value().Serialize(Transaction::SignaturePolicy::AllowMissing);
  if (wire) {
    auto simulating = rpc.SimulateTransaction(std::move(wire).Value(), Commitment::Confirmed);
    auto simulated = co_await simulating;
    // An answer is not enough: a transaction that failed in simulation may have stopped early, and
    // its units would give too low a limit.
    if (simulated && simulated.result->value.err.empty() && simulated.result->value.unitsConsumed) {
      budget.unitLimit = LimitFor(*simulated.result->value.unitsConsumed, settings.unitMargin);
      budget.simulated = true;
    } else {
      const std::string why = !simulated ? simulated.reason : simulated.result->value.err;
      core::Log::Info("The transaction could not be simulated (" + why + "); its compute-unit limit is " +
                      std::to_string(budget.unitLimit));
    }
  }
  co_return budget;
}

core::Task<ComputeBudget::Budgeted> ComputeBudget::AddTo(RpcClient& rpc, PriorityFeeSettings settings,
                                                         Transaction transaction,
                                                         std::optional<ComputeBudget> planned) {
  if (settings.mode == PriorityFeeSettings::Mode::Off) co_return Budgeted{std::move(transaction), std::nullopt};
  // A plan with a simulated limit is reused together with its price, without asking the node
  // again. Any other is replaced whole, price included.
  if (!planned || !planned->simulated) {
    auto planning = Plan(rpc, settings, transaction);
    planned = co_await planning;
  }
  if (!planned) co_return Budgeted{std::move(transaction), std::nullopt};
  // A plan passed in by the caller has not been tried on this transaction, so Apply can still
  // refuse here; the transaction then goes back unchanged.
  auto applied = planned->Apply(transaction);
  if (!applied) {
    core::Log::Info("No compute budget is added: " + applied.Error());
    co_return Budgeted{std::move(transaction), std::nullopt};
  }
  co_return Budgeted{std::move(applied).Value(), planned};
}

// With four prices, the 50th percentile has rank ceil(2.0) = 2 and picks the second smallest.
// Percentile 0 gives rank 0, which is read as the smallest, and 100 gives the largest.
std::uint64_t ComputeBudget::Percentile(std::vector<std::uint64_t> prices, double percentile) {
  if (prices.empty()) return 0;
  std::sort(prices.begin(), prices.end());
  const double clamped = std::clamp(percentile, 0.0, 100.0);
  const auto rank = static_cast<std::size_t>(std::ceil(clamped / 100.0 * static_cast<double>(prices.size())));
  return prices[rank == 0 ? 0 : rank - 1];
}

std::uint32_t ComputeBudget::LimitFor(std::uint64_t unitsConsumed, double margin) {
  // 1001 units with a margin of 0.25 give 1251.25, rounded up to 1252. A negative margin counts as
  // zero, so the limit does not fall below what the simulation used unless MaxUnits cuts it.
  const double withMargin = std::ceil(static_cast<double>(unitsConsumed) * (1.0 + std::max(0.0, margin)));
  // Written as a negated "less than" so that NaN also ends at MaxUnits; it must be settled before
  // the cast, which is undefined for values a uint32 cannot hold.
  if (!(withMargin < static_cast<double>(ComputeBudgetProgram::MaxUnits))) return ComputeBudgetProgram::MaxUnits;
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(withMargin));
}

std::uint32_t ComputeBudget::DefaultUnitLimit(const Message& message) {
  // Summed in 64 bits and cut to MaxUnits at the end, so many instructions cannot wrap the total.
  std::uint64_t units = 0;
  for (const CompiledInstruction& instruction : message.instructions) {
    const PublicKey& program = message.accountKeys.at(instruction.programIdIndex);
    const bool builtin = std::find(BuiltinPrograms.begin(), BuiltinPrograms.end(), program) != BuiltinPrograms.end();
    units += builtin ? ComputeBudgetProgram::DefaultBuiltinUnits : ComputeBudgetProgram::DefaultProgramUnits;
  }
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, ComputeBudgetProgram::MaxUnits));
}

}  // namespace vantry::chain
