// The gem-farm instruction builders: discriminators, account lists and flags, and data layouts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GemFarmTestSupport.h"
#include "chain/Sha256.h"
#include "gemfarm/GemFarmProgram.h"

namespace vantry::gemfarm {
namespace {

using chain::TransactionInstruction;
using test::Join;
using test::Key;
using test::LittleEndian;

// Differs from the small numbered keys that Filled hands out, so a program id mixed up with an
// account would show.
const chain::PublicKey Program = test::Key(0xF0);

// Sets every account of the record to a distinct key: 1, 2, 3... in account order.
template <class Accounts>
Accounts Filled() {
  // The account at index i gets Key(i + 1), so a test can check order by key alone. No account is
  // left unset, which the builders would refuse.
  Accounts accounts;
  std::uint8_t next = 1;
  Accounts::Each(accounts, [&](const char*, std::optional<chain::PublicKey>& key, unsigned) { key = Key(next++); });
  return accounts;
}

// "W", "R", "WS" or "RS" per account, joined by spaces.
std::string Flags(const TransactionInstruction& instruction) {
  // Turns the account list into one short string, so a wrong flag, a missing account or a changed
  // order shows up as a readable difference.
  std::string flags;
  for (const auto& meta : instruction.accounts) {
    if (!flags.empty()) flags += ' ';
    flags += meta.isWritable ? "W" : "R";
    if (meta.isSigner) flags += 'S';
  }
  return flags;
}

// Reports a failed build and then returns an empty instruction, so the calling test goes on to a
// failed comparison instead of dereferencing an error.
TransactionInstruction Built(const GemFarmProgram::Instruction& instruction) {
  EXPECT_TRUE(instruction.Ok()) << instruction.Error();
  return instruction.Ok() ? *instruction : TransactionInstruction{};
}

TEST(GemFarmProgram, DiscriminatorsAreTheHashesOfTheInstructionNames) {
  using D = GemFarmProgram::Discriminator;
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"init_farm", D::InitFarm},
      {"update_farm", D::UpdateFarm},
      {"payout_from_treasury", D::PayoutFromTreasury},
      {"add_to_bank_whitelist", D::AddToBankWhitelist},
      {"remove_from_bank_whitelist", D::RemoveFromBankWhitelist},
      {"init_farmer", D::InitFarmer},
      {"stake", D::Stake},
      {"unstake", D::Unstake},
      {"claim", D::Claim},
      {"flash_deposit", D::FlashDeposit},
      {"refresh_farmer", D::RefreshFarmer},
      {"refresh_farmer_signed", D::RefreshFarmerSigned},
      {"authorize_funder", D::AuthorizeFunder},
      {"deauthorize_funder", D::DeauthorizeFunder},
      {"fund_reward", D::FundReward},
      {"cancel_reward", D::CancelReward},
      {"lock_reward", D::LockReward},
      {"add_rarities_to_bank", D::AddRaritiesToBank},
  };
  for (const auto& [name, value] : cases) {
    // A discriminator is the first 8 bytes of the SHA-256 of "global:" and the snake_case name.
    // The constants are integers, so they are compared in the little-endian form that goes into
    // the data.
    const auto digest = chain::Sha256::Hash(core::ToBytes("global:" + name));
    EXPECT_EQ(core::Bytes(digest.begin(), digest.begin() + 8), LittleEndian(value)) << name;
  }
}

TEST(GemFarmProgram, ListsAccountsInOrderWithTheirFlags) {
  const auto init = Built(GemFarmProgram::InitFarm(Filled<InitFarmAccounts>(), 1, 2, RewardType::Variable,
                                                   RewardType::Fixed, FarmConfig{}, std::nullopt, Key(0xAA), Program));
  EXPECT_EQ(init.programId, Program);
  EXPECT_EQ(Flags(init), "WS RS W W R W R WS R WS W R R R");
  // The flags alone would not reveal two swapped accounts with equal flags; the numbered keys do.
  for (std::size_t i = 0; i < init.accounts.size(); ++i) EXPECT_EQ(init.accounts[i].key, Key(i + 1)) << i;

  EXPECT_EQ(Flags(Built(GemFarmProgram::Unstake(Filled<UnstakeAccounts>(), 1, 2, 3, false, Program))),
            "W R W W WS R W R W R");
  EXPECT_EQ(Flags(Built(GemFarmProgram::FlashDeposit(Filled<FlashDepositAccounts>(), 1, 2, 3, 4, Program))),
            "W R W WS R W R W W W R R R R R R W");
  // An empty config list still yields the six fixed accounts, since accounts for the rarities are
  // passed separately as extras.
  EXPECT_EQ(Flags(Built(GemFarmProgram::AddRaritiesToBank(Filled<AddRaritiesToBankAccounts>(), 1, {}, Program))),
            "R WS R R R R");
}

// Anyone may refresh a farmer; the signed variant needs the farmer's own signature but writes nothing of it.
TEST(GemFarmProgram, RefreshFarmerHasNoSignerAndTheSignedOneAReadOnlySignerIdentity) {
  const auto refresh = Built(GemFarmProgram::RefreshFarmer(Filled<RefreshFarmerAccounts>(), 0xFE, Program));
  EXPECT_EQ(Flags(refresh), "W W R");
  EXPECT_EQ(refresh.data, Join({{0xFF, 0x75, 0x38, 0xD3, 0x83, 0x80, 0xC1, 0x13}, {0xFE}}));

  const auto signedRefresh =
      Built(GemFarmProgram::RefreshFarmerSigned(Filled<RefreshFarmerSignedAccounts>(), 0xFE, true, Program));
  // Differs from the unsigned variant in the third account alone, which now has to sign but stays
  // read-only.
  EXPECT_EQ(Flags(signedRefresh), "W W RS");
  // The bump comes first and the boolean after it as one byte, 1 for true, which makes 10 bytes.
  EXPECT_EQ(signedRefresh.data, Join({LittleEndian(GemFarmProgram::Discriminator::RefreshFarmerSigned), {0xFE, 1}}));
}

TEST(GemFarmProgram, RefusesAnUnsetAccountAndAppendsExtraAccounts) {
  auto accounts = Filled<StakeAccounts>();
  // Just one account is cleared, so the message must name that one.
  accounts.Vault.reset();
  auto refused = GemFarmProgram::Stake(accounts, 1, 2, Program);
  ASSERT_FALSE(refused.Ok());
  EXPECT_NE(refused.Error().find("Vault"), std::string::npos) << refused.Error();

  const std::vector<chain::AccountMeta> extra = {chain::AccountMeta::ReadOnly(Key(0xC1)),
                                                 chain::AccountMeta::Writable(Key(0xC2))};
  const auto withExtra = Built(GemFarmProgram::Stake(Filled<StakeAccounts>(), 1, 2, Program, extra));
  // Stake's own nine accounts come first, followed by the two extras in the order given, with
  // their flags unchanged.
  EXPECT_EQ(Flags(withExtra), "W R W WS R W R W R R W");
  EXPECT_EQ(withExtra.accounts.back().key, Key(0xC2));
}

TEST(GemFarmProgram, UpdateFarmWritesEachOptionalArgumentAsATagAndItsValue) {
  const auto disc = LittleEndian(GemFarmProgram::Discriminator::UpdateFarm);
  const FarmConfig config{.MinStakingPeriodSec = 1, .CooldownPeriodSec = 2, .UnstakingFeeLamp = 3};
  const MaxCounts counts{.MaxFarmers = 4, .MaxGems = 5, .MaxRarityPoints = 6};
  // LittleEndian writes 8 bytes unless a width is given, so the config takes 24 bytes, while the
  // counts are 32-bit and take 12.
  const auto configBytes = Join({LittleEndian(1), LittleEndian(2), LittleEndian(3)});
  const auto countBytes = Join({LittleEndian(4, 4), LittleEndian(5, 4), LittleEndian(6, 4)});
  const auto managerBytes = Key(0xAB).ToBytes();
  struct Case {
    std::optional<FarmConfig> config;
    std::optional<chain::PublicKey> manager;
    std::optional<MaxCounts> maxCounts;
    core::Bytes data;
  };
  // An absent argument is a single 0 byte and a present one is a 1 followed by its value. Nothing
  // is padded, so whatever follows moves with what is present.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt, Join({disc, {0, 0, 0}})},
      {std::nullopt, Key(0xAB), std::nullopt, Join({disc, {0, 1}, managerBytes, {0}})},
      {config, std::nullopt, counts, Join({disc, {1}, configBytes, {0, 1}, countBytes})},
      {config, Key(0xAB), counts, Join({disc, {1}, configBytes, {1}, managerBytes, {1}, countBytes})},
  };
  for (const Case& c : cases) {
    const auto built =
        Built(GemFarmProgram::UpdateFarm(Filled<UpdateFarmAccounts>(), c.config, c.manager, c.maxCounts, Program));
    EXPECT_EQ(built.data, c.data) << c.data.size();
  }
  // 8 discriminator bytes, then 1 tag, 1 tag with a 32-byte key, and 1 tag: 43.
  EXPECT_EQ(cases[1].data.size(), 43u);
  // With all three present: 8 + (1 + 24) + (1 + 32) + (1 + 12) = 79.
  EXPECT_EQ(cases[3].data.size(), 79u);
}

TEST(GemFarmProgram, InitFarmPlacesTheTreasuryAfterTheOptionalMaxCounts) {
  const FarmConfig config{.MinStakingPeriodSec = 1, .CooldownPeriodSec = 2, .UnstakingFeeLamp = 3};
  for (bool withCounts : {false, true}) {
    const std::optional<MaxCounts> counts =
        withCounts ? std::optional<MaxCounts>(MaxCounts{.MaxFarmers = 9}) : std::nullopt;
    const auto built = Built(GemFarmProgram::InitFarm(Filled<InitFarmAccounts>(), 0xA1, 0xA2, RewardType::Fixed,
                                                      RewardType::Variable, config, counts, Key(0xEE), Program));
    // The discriminator (8), bumps and reward types (4), config (24) and tag (1) put the treasury
    // at 37. Present counts add 12 bytes and move it to 49.
    const std::size_t treasury = withCounts ? 49 : 37;
    ASSERT_EQ(built.data.size(), treasury + 32);
    // Bytes 8 to 11 are the two bumps and the two reward types. Fixed is 1 and Variable 0, so
    // swapped types would be noticed.
    EXPECT_EQ(core::Bytes(built.data.begin() + 8, built.data.begin() + 12), (core::Bytes{0xA1, 0xA2, 1, 0}));
    EXPECT_EQ(core::Bytes(built.data.begin() + 12, built.data.begin() + 20), LittleEndian(1));
    // The config fills bytes 12 to 35, which leaves byte 36 for the tag of maxCounts.
    EXPECT_EQ(built.data[36], withCounts ? 1 : 0);
    if (withCounts) {
      // The low byte of MaxFarmers, the first of the three counts.
      EXPECT_EQ(built.data[37], 9);
    }
    EXPECT_EQ(core::Bytes(built.data.begin() + static_cast<std::ptrdiff_t>(treasury), built.data.end()),
              Key(0xEE).ToBytes());
  }
}

TEST(GemFarmProgram, FundRewardDataGrowsWithEachConfigGiven) {
  const VariableRateConfig variable{.Amount = 5, .DurationSec = 6};
  FixedRateConfig fixed{.Schedule = {.BaseRate = 7, .Denominator = 1}, .Amount = 8, .DurationSec = 9};
  FixedRateConfig fixedWithTiers = fixed;
  // The tiers hold default values but are present, so each adds its full 16 bytes. Presence
  // decides the size, not the content.
  fixedWithTiers.Schedule.Tier1 = fixedWithTiers.Schedule.Tier2 = fixedWithTiers.Schedule.Tier3 = TierConfig{};
  struct Case {
    std::optional<VariableRateConfig> variable;
    std::optional<FixedRateConfig> fixed;
    std::size_t size;
  };
  // 12 is the discriminator, two bumps and two tags. A variable config adds 16 bytes. A fixed one
  // adds 16 plus its schedule, which is 19 bytes without tiers and 19 + 3 * 16 = 67 with all
  // three.
  for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt, 12},
                                         {variable, std::nullopt, 28},
                                         {std::nullopt, fixed, 28 + 19},
                                         {variable, fixedWithTiers, 44 + 67}}) {
    const auto built =
        Built(GemFarmProgram::FundReward(Filled<FundRewardAccounts>(), 0xB1, 0xB2, c.variable, c.fixed, Program));
    ASSERT_EQ(built.data.size(), c.size);
    EXPECT_EQ(built.data[8], 0xB1);
    EXPECT_EQ(built.data[9], 0xB2);
    EXPECT_EQ(built.data[10], c.variable ? 1 : 0);
    // The tag of the fixed config normally stands at byte 11. A variable config before it takes 16
    // bytes and pushes it to 27.
    EXPECT_EQ(built.data[c.variable ? 27 : 11], c.fixed ? 1 : 0);
  }
  const auto neither =
      Built(GemFarmProgram::FundReward(Filled<FundRewardAccounts>(), 0xB1, 0xB2, std::nullopt, std::nullopt, Program));
  EXPECT_EQ(neither.data, Join({LittleEndian(GemFarmProgram::Discriminator::FundReward), {0xB1, 0xB2, 0, 0}}));
}

TEST(GemFarmProgram, UnstakeEndsInTheSkipRewardsByte) {
  for (bool skip : {false, true}) {
    const auto built = Built(GemFarmProgram::Unstake(Filled<UnstakeAccounts>(), 1, 2, 3, skip, Program));
    // Three bumps and then the flag, which is written even when false, so the data is 12 bytes
    // either way.
    EXPECT_EQ(built.data, Join({LittleEndian(GemFarmProgram::Discriminator::Unstake),
                                {1, 2, 3, static_cast<std::uint8_t>(skip ? 1 : 0)}}));
  }
}

// 13 + 34 n bytes; the 35th config would end past the 1200-byte data buffer.
TEST(GemFarmProgram, AddRaritiesToBankTakesAtMostThirtyFourConfigs) {
  std::vector<RarityConfig> configs;
  // Points start at 0x100, so both bytes of the 16-bit value are used and a swapped or dropped
  // byte would be seen.
  for (std::uint8_t i = 0; i < 35; ++i) configs.push_back({Key(i), static_cast<std::uint16_t>(0x100 + i)});
  const auto accounts = Filled<AddRaritiesToBankAccounts>();

  const auto none = Built(GemFarmProgram::AddRaritiesToBank(accounts, 0xC0, {}, Program));
  // An empty list still writes its 4-byte count, which gives the minimum of 13 bytes.
  EXPECT_EQ(none.data, Join({LittleEndian(GemFarmProgram::Discriminator::AddRaritiesToBank), {0xC0, 0, 0, 0, 0}}));

  // 13 + 34 * 34 = 1169 bytes, the largest list that fits. One more config would need 1203.
  const auto full = Built(GemFarmProgram::AddRaritiesToBank(accounts, 0xC0, std::span(configs.data(), 34), Program));
  ASSERT_EQ(full.data.size(), 1169u);
  EXPECT_EQ(core::Bytes(full.data.begin() + 9, full.data.begin() + 13), LittleEndian(34, 4));
  // The config at index 33 starts at 13 + 1122 = 1135: its key takes 32 bytes and its points the
  // last 2.
  const std::size_t last = 13 + 33 * 34;
  EXPECT_EQ(core::Bytes(full.data.begin() + last, full.data.begin() + last + 32), Key(33).ToBytes());
  EXPECT_EQ(core::Bytes(full.data.begin() + last + 32, full.data.end()), LittleEndian(0x100 + 33, 2));

  // The full vector has 35 entries. The builder refuses it as a whole instead of dropping the last
  // one.
  auto tooMany = GemFarmProgram::AddRaritiesToBank(accounts, 0xC0, configs, Program);
  ASSERT_FALSE(tooMany.Ok());
  EXPECT_TRUE(test::IsOutOfRange(tooMany.Error())) << tooMany.Error();
}

TEST(GemFarmProgram, FixedLengthInstructionsHaveTheirDataLengths) {
  // Goes through Built, so a failed build is reported with its own error and not just as a length
  // of 0.
  const auto length = [](const GemFarmProgram::Instruction& built) { return Built(built).data.size(); };
  EXPECT_EQ(length(GemFarmProgram::PayoutFromTreasury(Filled<PayoutFromTreasuryAccounts>(), 1, 2, 3, Program)), 18u);
  EXPECT_EQ(length(GemFarmProgram::AddToBankWhitelist(Filled<AddToBankWhitelistAccounts>(), 1, 2, Program)), 10u);
  EXPECT_EQ(length(GemFarmProgram::RemoveFromBankWhitelist(Filled<RemoveFromBankWhitelistAccounts>(), 1, 2, Program)),
            10u);
  EXPECT_EQ(length(GemFarmProgram::InitFarmer(Filled<InitFarmerAccounts>(), Program)), 8u);
  EXPECT_EQ(length(GemFarmProgram::Claim(Filled<ClaimAccounts>(), 1, 2, 3, 4, Program)), 12u);
  EXPECT_EQ(length(GemFarmProgram::FlashDeposit(Filled<FlashDepositAccounts>(), 1, 2, 3, 4, Program)), 19u);
  EXPECT_EQ(length(GemFarmProgram::AuthorizeFunder(Filled<AuthorizeFunderAccounts>(), Program)), 8u);
  EXPECT_EQ(length(GemFarmProgram::DeauthorizeFunder(Filled<DeauthorizeFunderAccounts>(), 1, Program)), 9u);
  EXPECT_EQ(length(GemFarmProgram::CancelReward(Filled<CancelRewardAccounts>(), 1, 2, Program)), 10u);
  EXPECT_EQ(length(GemFarmProgram::LockReward(Filled<LockRewardAccounts>(), Program)), 8u);
  // Every byte of this number is different, so the comparison proves both the width and the
  // low-byte-first order. The value starts at byte 10, after the discriminator and two bumps.
  const auto payout = Built(
      GemFarmProgram::PayoutFromTreasury(Filled<PayoutFromTreasuryAccounts>(), 1, 2, 0x0102030405060708, Program));
  EXPECT_EQ(core::Bytes(payout.data.begin() + 10, payout.data.end()), LittleEndian(0x0102030405060708));
}

}  // namespace
}  // namespace vantry::gemfarm
