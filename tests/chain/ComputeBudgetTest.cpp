// The compute budget a transaction carries: the two instructions' bytes (as web3.js encodes them), the
// fee arithmetic, the price from recent fees, the limit from simulated units, and putting the budget in
// front of a transaction without changing what the rest of it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "ChainTestSupport.h"
#include "Web3Reference.h"
#include "chain/ComputeBudget.h"
#include "chain/ComputeBudgetProgram.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/SystemProgram.h"

namespace vantry::chain {
namespace {

using test::SeedKeypair;

// The largest price a transaction can carry. The tests use it to push the fee, limit and parsing
// arithmetic to the edge of 64 bits.
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

// Compiles the instructions into a transaction with no signatures, paid by the key of seed 1 on a
// fixed blockhash. Two transactions built here therefore differ only through their instructions.
// The result is unwrapped without a check, so the instructions passed in must compile.
Transaction Unsigned(std::span<const TransactionInstruction> instructions) {
  return std::move(Transaction::Create(SeedKeypair(1).PublicKey(), instructions, test::ReferenceBlockhash())).Value();
}

// A key's signer and writable flags in a compiled message.
std::pair<bool, bool> FlagsOf(const Message& message, const PublicKey& key) {
  // Looks the key up by value, because its position differs from one compiled message to the next.
  // The key must be in the message: a miss would give an index one past the last account.
  const auto at = std::find(message.accountKeys.begin(), message.accountKeys.end(), key);
  const auto index = static_cast<std::size_t>(at - message.accountKeys.begin());
  return {message.IsSigner(index), message.IsWritable(index)};
}

// Each instruction is one tag byte followed by a little-endian number. The limit has tag 02 and
// four bytes: 300000 is 0x000493e0, so e0930400. The price has tag 03 and eight bytes: 7000 is
// 0x1b58, so 581b and six zero bytes.
TEST(ComputeBudgetProgram, InstructionsAreWhatWeb3jsEncodes) {
  const TransactionInstruction limit = ComputeBudgetProgram::SetComputeUnitLimit(300000);
  const TransactionInstruction price = ComputeBudgetProgram::SetComputeUnitPrice(7000);
  EXPECT_EQ(core::ToHex(limit.data), "02e0930400");
  EXPECT_EQ(core::ToHex(price.data), "03581b000000000000");
  for (const auto* instruction : {&limit, &price}) {
    EXPECT_EQ(instruction->programId.ToBase58(), "ComputeBudget111111111111111111111111111111");
    // With no accounts of its own, a budget instruction adds only the program's key to a message
    // and no signer.
    EXPECT_TRUE(instruction->accounts.empty());
  }
}

TEST(ComputeBudget, PriorityFeeIsPriceTimesLimitRoundedUpToALamport) {
  // Prices are in micro-lamports per unit, so the fee is price times limit divided by a million,
  // rounded up. The row 999999 x 1000001 gives 999999999999 micro-lamports, one short of a million
  // lamports, and catches code that truncates or rounds in floating point.
  const struct {
    std::uint64_t price;
    std::uint32_t limit;
    std::uint64_t lamports;
  } cases[] = {
      {0, 200000, 0},
      {1, 1, 1},                                         // a millionth of a lamport still costs one
      {1000000, 200000, 200000},                         // one lamport per unit
      {1500000, 3, 5},                                   // 4.5 → 5
      {999999, 1000001, 1000000},                        // 999999.999999 → 1000000
      {U64Max, ComputeBudgetProgram::MaxUnits, U64Max},  // saturates instead of wrapping
  };
  for (const auto& c : cases) {
    // The budget takes the limit first and the price second, the reverse of the order in the table
    // rows.
    const ComputeBudget budget{c.limit, c.price, true};
    EXPECT_EQ(budget.PriorityFee().value, c.lamports) << c.price << " x " << c.limit;
  }
}

TEST(ComputeBudget, PriceIsTheNearestRankPercentileAndLimitTheUnitsWithTheirMargin) {
  // The list is deliberately unsorted and half zeros, so the percentile has to sort it and has to
  // count the free slots as well.
  const std::vector<std::uint64_t> prices = {0, 0, 500, 100, 9000, 0, 250, 0};  // sorted: 0 0 0 0 100 250 500 9000
  // With eight prices the rank is the percentile of 8, rounded up: 62.5 gives rank 5 and so 100,
  // 75 gives rank 6 and so 250, and 90 gives 7.2, so rank 8 and 9000. Percentiles outside 0 to 100
  // act as the nearest end, and 0 itself reads the lowest price.
  const struct {
    double percentile;
    std::uint64_t price;
  } ranks[] = {{0, 0}, {50, 0}, {62.5, 100}, {75, 250}, {90, 9000}, {100, 9000}, {150, 9000}, {-5, 0}};
  for (const auto& r : ranks) EXPECT_EQ(ComputeBudget::Percentile(prices, r.percentile), r.price) << r.percentile;
  EXPECT_EQ(ComputeBudget::Percentile({}, 75), 0u) << "a node with no recent slots: no price";

  // The margin is a fraction added to the units, with the sum rounded up: 1001 and 0.1 give
  // 1101.1, so 1102, while 1000 must stay at exactly 1100. Zero units still yield a limit of 1.
  // 1300000 fits by itself but reaches 1430000 with its margin, so it is cut to the maximum, as is
  // a count near the end of 64 bits.
  const struct {
    std::uint64_t units;
    double margin;
    std::uint32_t limit;
  } limits[] = {
      {1000, 0.1, 1100},
      {1001, 0.1, 1102},
      {450, 0, 450},
      {450, -1, 450},  // a negative margin counts as none
      {0, 0.1, 1},
      {1300000, 0.1, ComputeBudgetProgram::MaxUnits},
      {U64Max, 0.1, ComputeBudgetProgram::MaxUnits},
  };
  for (const auto& l : limits) EXPECT_EQ(ComputeBudget::LimitFor(l.units, l.margin), l.limit) << l.units;
}

TEST(ComputeBudget, ApplyPutsTheBudgetInFrontAndKeepsTheTransactionsOwnInstructions) {
  const auto own = test::OrderInstructions();
  const Transaction original = Unsigned(own);
  const ComputeBudget budget{1234, 5678, true};
  // Apply hands back a new transaction and leaves the original as it was, which lets the checks
  // below compare the two.
  auto applied = budget.Apply(original);
  ASSERT_TRUE(applied) << applied.Error();
  const Message& message = applied.Value().Message();
  EXPECT_EQ(message.FeePayer(), original.Message().FeePayer());
  EXPECT_EQ(message.recentBlockhash, original.Message().recentBlockhash);
  // The budget must not call for another signature, or wallets that could sign the original could
  // no longer complete it.
  EXPECT_EQ(message.header.numRequiredSignatures, original.Message().header.numRequiredSignatures);
  // The two extra entries are the limit at index 0 and the price at index 1, so own instruction i
  // is found at i + 2.
  ASSERT_EQ(message.instructions.size(), own.size() + 2);
  EXPECT_EQ(message.instructions[0].data, ComputeBudgetProgram::SetComputeUnitLimit(1234).data);
  EXPECT_EQ(message.instructions[1].data, ComputeBudgetProgram::SetComputeUnitPrice(5678).data);
  // The rest compiles from the same instructions: each names the same keys with the same flags.
  for (std::size_t i = 0; i < own.size(); ++i) {
    const CompiledInstruction& compiled = message.instructions[i + 2];
    // Indices are resolved to keys before comparing. Adding the budget program to the account list
    // can shift the other positions, so equal raw indices are not to be expected.
    EXPECT_EQ(message.accountKeys[compiled.programIdIndex], own[i].programId);
    EXPECT_EQ(compiled.data, own[i].data);
    ASSERT_EQ(compiled.accountIndices.size(), own[i].accounts.size());
    for (std::size_t a = 0; a < own[i].accounts.size(); ++a) {
      const PublicKey& key = message.accountKeys[compiled.accountIndices[a]];
      EXPECT_EQ(key, own[i].accounts[a].key);
      // A key that lost its signer or writable flag would make the instruction fail on chain, and
      // one that gained a flag would grant more than the original did.
      EXPECT_EQ(FlagsOf(message, key), FlagsOf(original.Message(), key)) << key.ToBase58();
    }
  }

  EXPECT_FALSE(budget.Apply(applied.Value())) << "a second budget: the runtime refuses duplicate instructions";
  // This transfer carries no budget yet, so its refusal below can come only from the signature and
  // not from the duplicate check.
  Transaction signedTransfer = Unsigned(
      std::vector{SystemProgram::Transfer(SeedKeypair(1).PublicKey(), SeedKeypair(2).PublicKey(), Lamports(5))});
  ASSERT_TRUE(signedTransfer.Sign(SeedKeypair(1)).Ok());
  EXPECT_FALSE(budget.Apply(signedTransfer)) << "recompiling would void the signature";
}

// A builtin such as the system program counts 3000 units and another program 200000, so a transfer
// plus one other call gives 203000. Eight other calls would come to 1600000 and are cut to the
// maximum for a transaction.
TEST(ComputeBudget, DefaultLimitCountsBuiltinsAndOtherProgramsAsTheRuntimeDoes) {
  const TransactionInstruction transfer =
      SystemProgram::Transfer(SeedKeypair(1).PublicKey(), SeedKeypair(2).PublicKey(), Lamports(5));
  // The key of seed 9 stands for a program that is no builtin. It is never run, so the missing
  // accounts and the single data byte do not matter.
  const TransactionInstruction other{SeedKeypair(9).PublicKey(), {}, {1}};
  EXPECT_EQ(ComputeBudget::DefaultUnitLimit(Unsigned(std::vector{transfer}).Message()), 3000u);
  EXPECT_EQ(ComputeBudget::DefaultUnitLimit(Unsigned(std::vector{transfer, other}).Message()), 203000u);
  EXPECT_EQ(ComputeBudget::DefaultUnitLimit(Unsigned(std::vector(8, other)).Message()), ComputeBudgetProgram::MaxUnits);
}

TEST(PriorityFeeSettings, ModeIsOffAutoOrAWholeNumberOfMicroLamports) {
  // The price column is what the settings hold after parsing. It stays at the starting value 1 for
  // a refused text, and also for off and auto, which change the mode and leave the price alone.
  // The largest 64-bit number is accepted and the next one is refused rather than wrapped to 0.
  const struct {
    const char* text;
    bool ok;
    PriorityFeeSettings::Mode mode;
    std::uint64_t price;
  } cases[] = {
      {"off", true, PriorityFeeSettings::Mode::Off, 1},
      {"auto", true, PriorityFeeSettings::Mode::Auto, 1},
      {"5000", true, PriorityFeeSettings::Mode::Fixed, 5000},
      {"0", true, PriorityFeeSettings::Mode::Fixed, 0},
      {"18446744073709551615", true, PriorityFeeSettings::Mode::Fixed, U64Max},
      {"18446744073709551616", false, {}, 1},
      {"", false, {}, 1},
      {"-1", false, {}, 1},
      {"5k", false, {}, 1},
      {"1e3", false, {}, 1},
      {" 5", false, {}, 1},
      {"Auto", false, {}, 1},
  };
  for (const auto& c : cases) {
    PriorityFeeSettings settings;
    // Auto and 1 are known starting values, so a parse that fails halfway and has already written
    // one field shows up.
    settings.mode = PriorityFeeSettings::Mode::Auto;
    settings.microLamportsPerUnit = 1;
    const PriorityFeeSettings before = settings;
    EXPECT_EQ(PriorityFeeSettings::ParseMode(c.text, settings), c.ok) << c.text;
    // A refused text must leave the previous mode in force, so a typing mistake cannot switch fees
    // on or off.
    EXPECT_EQ(settings.mode, c.ok ? c.mode : before.mode) << c.text;
    EXPECT_EQ(settings.microLamportsPerUnit, c.price) << c.text;
  }
  EXPECT_EQ(PriorityFeeSettings::DefaultFor(Cluster::Main).mode, PriorityFeeSettings::Mode::Auto);
  // Only the main cluster pays for priority by default. The others start with it off, a custom
  // endpoint included.
  for (Cluster quiet : {Cluster::Local, Cluster::Custom, Cluster::Development, Cluster::Test})
    EXPECT_EQ(PriorityFeeSettings::DefaultFor(quiet).mode, PriorityFeeSettings::Mode::Off);
}

}  // namespace
}  // namespace vantry::chain
