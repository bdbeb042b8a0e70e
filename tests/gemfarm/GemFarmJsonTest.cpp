// Records, accounts and instructions as JSON: the conventions vantry-cli prints and takes.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "GemFarmTestSupport.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/GemFarmJson.h"
#include "gemfarm/GemFarmProgram.h"
#include "gemfarm/InstructionJson.h"

namespace vantry::gemfarm {
namespace {

using Json = nlohmann::json;
using test::Key;

// An arbitrary id passed to every build, different from the account keys used here, so a builder
// that ignored its program argument would be noticed.
const chain::PublicKey Program = Key(0xF0);

// Key n goes to the n-th name, in the order in which FundRewardAccounts::Each visits its accounts.
// The comparison with the direct build depends on the two orders staying the same.
Json FundRewardAccountsJson() {
  Json accounts = Json::object();
  std::uint8_t next = 1;
  for (const char* name : {"Farm", "AuthorizationProof", "AuthorizedFunder", "RewardPot", "RewardSource", "RewardMint",
                           "TokenProgram", "SystemProgram"}) {
    accounts[name] = Key(next++).ToBase58();
  }
  return accounts;
}

// 64-bit numbers are written as decimal strings because many JSON readers hold numbers as doubles,
// which are exact only up to 2^53. Amount is the largest such value, and null stands for an absent
// tier.
const Json FixedRateJson = Json::parse(R"({
  "Schedule": {"BaseRate": "3", "Tier1": null, "Tier2": {"RewardRate": "5", "RequiredTenure": "86400"},
               "Tier3": null, "Denominator": "1"},
  "Amount": "18446744073709551615", "DurationSec": "60"})");

TEST(InstructionJson, BuildsWhatTheBuilderBuilds) {
  // The same instruction is built once from JSON and once from typed arguments, and the two
  // printed forms must match. A null config in the JSON corresponds to std::nullopt in the direct
  // call.
  auto fromJson = BuildInstructionFromJson(
      "FundReward", FundRewardAccountsJson(),
      {{"bumpProof", 1}, {"bumpPot", 2}, {"variableRateConfig", nullptr}, {"fixedRateConfig", FixedRateJson}}, Program);
  ASSERT_TRUE(fromJson.Ok()) << fromJson.Error();

  FundRewardAccounts accounts;
  std::uint8_t next = 1;
  FundRewardAccounts::Each(accounts, [&](const char*, auto& key, unsigned) { key = Key(next++); });
  // Tier1 and Tier3 are not named and so stay empty, matching the nulls in the JSON.
  const FixedRateConfig fixed{
      .Schedule = {.BaseRate = 3, .Tier2 = TierConfig{.RewardRate = 5, .RequiredTenure = 86400}, .Denominator = 1},
      .Amount = UINT64_MAX,
      .DurationSec = 60};
  auto direct = GemFarmProgram::FundReward(accounts, 1, 2, std::nullopt, fixed, Program);
  ASSERT_TRUE(direct.Ok());
  EXPECT_EQ(InstructionToJson(*fromJson), InstructionToJson(*direct));
  // 28 is 8 discriminator bytes, 2 bumps, 2 option tags and 16 for Amount and DurationSec. The
  // schedule's 35 are BaseRate and Denominator (16), three tier tags (3) and the one tier present
  // (16).
  EXPECT_EQ(fromJson->data.size(), 28u + 35u);
}

TEST(InstructionJson, PrintsProgramAccountsAndHexData) {
  const Json accounts = {{"Farm", Key(1).ToBase58()}, {"Farmer", Key(2).ToBase58()}, {"Identity", Key(3).ToBase58()}};
  auto built = BuildInstructionFromJson("RefreshFarmer", accounts, {{"bump", 254}}, Program);
  ASSERT_TRUE(built.Ok()) << built.Error();
  const Json printed = InstructionToJson(*built);
  EXPECT_EQ(printed["programId"], Program.ToBase58());
  // Eight discriminator bytes in lower-case hex, then the bump: 254 is fe.
  EXPECT_EQ(printed["data"], "ff7538d38380c113fe");
  ASSERT_EQ(printed["accounts"].size(), 3u);
  // The identity is neither signer nor writable in this instruction, and both flags are printed
  // even when false.
  EXPECT_EQ(printed["accounts"][2], (Json{{"pubkey", Key(3).ToBase58()}, {"isSigner", false}, {"isWritable", false}}));
  EXPECT_EQ(printed["accounts"][0]["isWritable"], true);
}

// AddRaritiesToBank names each rarity account (the gem bank's rarity PDA of a mint) after its record.
TEST(InstructionJson, AppendsExtraAccountsAfterTheRecordsAccounts) {
  const Json rarities = {{"Farm", Key(1).ToBase58()},          {"FarmManager", Key(2).ToBase58()},
                         {"FarmAuthority", Key(3).ToBase58()}, {"Bank", Key(4).ToBase58()},
                         {"GemBank", Key(5).ToBase58()},       {"SystemProgram", Key(6).ToBase58()}};
  // nlohmann turns a brace list of string-keyed pairs into an object, so the additional pair of
  // braces is what makes rarityConfigs an array with one element.
  const Json args = {{"bumpAuth", 1}, {"rarityConfigs", {{{"Mint", Key(9).ToBase58()}, {"RarityPoints", 3}}}}};
  const Json extra = {{{"pubkey", Key(9).ToBase58()}}, {{"pubkey", Key(10).ToBase58()}, {"isWritable", true}}};
  auto built = BuildInstructionFromJson("AddRaritiesToBank", rarities, args, Program, extra);
  ASSERT_TRUE(built.Ok()) << built.Error();
  // Six accounts of the record plus the two extra ones.
  ASSERT_EQ(built->accounts.size(), 8u);
  EXPECT_EQ(built->accounts[5].key, Key(6)) << "the record's accounts come first";
  EXPECT_EQ(built->accounts[6].key, Key(9));
  // Flags left out of an extra account count as false.
  EXPECT_FALSE(built->accounts[6].isWritable || built->accounts[6].isSigner);
  EXPECT_TRUE(built->accounts[7].isWritable);

  // Each message gives the index of the bad entry. Unknown fields are refused, so that a misspelt
  // flag such as "writable" for "isWritable" cannot silently yield a read-only account.
  const std::vector<std::pair<Json, std::string>> refused = {
      {Json::object(), "extra accounts must be a JSON array"},
      {{{{"pubkey", "x"}}}, "extra account 0: pubkey is not a base58 public key"},
      {{{{"pubkey", Key(9).ToBase58()}, {"isSigner", "yes"}}}, "extra account 0: isSigner must be true or false"},
      {{{{"pubkey", Key(9).ToBase58()}, {"writable", true}}}, "extra account 0: writable is not a known field"},
  };
  for (const auto& [list, expected] : refused) {
    auto bad = BuildInstructionFromJson("AddRaritiesToBank", rarities, args, Program, list);
    ASSERT_FALSE(bad.Ok()) << expected;
    EXPECT_NE(bad.Error().find(expected), std::string::npos) << bad.Error();
  }
}

TEST(InstructionJson, RefusesBadInputNamingWhatIsWrong) {
  const Json refresh = {{"Farm", Key(1).ToBase58()}, {"Farmer", Key(2).ToBase58()}, {"Identity", Key(3).ToBase58()}};
  // Each variant is a copy of the valid accounts with a single change, so that only the intended
  // check can fail.
  Json missing = refresh;
  missing.erase("Identity");
  Json extra = refresh;
  extra["Payer"] = Key(4).ToBase58();
  Json badKey = refresh;
  badKey["Farm"] = "not-a-key";
  const Json rarities = {{"Farm", Key(1).ToBase58()},          {"FarmManager", Key(2).ToBase58()},
                         {"FarmAuthority", Key(3).ToBase58()}, {"Bank", Key(4).ToBase58()},
                         {"GemBank", Key(5).ToBase58()},       {"SystemProgram", Key(6).ToBase58()}};
  // 35 configs need 13 + 34 * 35 = 1203 bytes, just over the 1200-byte data buffer, so this is the
  // smallest list that is refused for its size.
  Json tooMany = Json::array();
  for (int i = 0; i < 35; ++i) tooMany.push_back({{"Mint", Key(9).ToBase58()}, {"RarityPoints", i}});
  const Json payout = {{"Farm", Key(1).ToBase58()},          {"FarmManager", Key(2).ToBase58()},
                       {"FarmAuthority", Key(3).ToBase58()}, {"FarmTreasury", Key(4).ToBase58()},
                       {"Destination", Key(5).ToBase58()},   {"SystemProgram", Key(6).ToBase58()}};
  struct Case {
    std::string name;
    Json accounts, arguments;
    std::string expected;
  };
  // Small integers must be JSON numbers and 64-bit ones decimal strings, so "1" is refused for a
  // bump. 256 is one above a byte's range, and 18446744073709551616 is one above the 64-bit range,
  // which gives the same message as text that is no number. Nested errors carry the whole path,
  // index included.
  const std::vector<Case> cases = {
      {"Refresh", refresh, {{"bump", 1}}, "unknown instruction"},
      {"RefreshFarmer", missing, {{"bump", 1}}, "accounts.Identity is required"},
      {"RefreshFarmer", extra, {{"bump", 1}}, "accounts.Payer is not a known field"},
      {"RefreshFarmer", badKey, {{"bump", 1}}, "accounts.Farm must be a base58 public key"},
      {"RefreshFarmer", refresh, {{"bump", 256}}, "args.bump is out of range"},
      {"RefreshFarmer", refresh, {{"bump", "1"}}, "args.bump must be a whole number"},
      {"RefreshFarmer", refresh, Json::object(), "args.bump is required"},
      {"RefreshFarmer", refresh, {{"bump", 1}, {"reenroll", true}}, "args.reenroll is not a known field"},
      {"RefreshFarmerSigned", refresh, {{"bump", 1}, {"reenroll", 1}}, "args.reenroll must be true or false"},
      {"PayoutFromTreasury",
       payout,
       {{"bumpAuth", 1}, {"bumpTreasury", 2}, {"lamports", "12a"}},
       "args.lamports must be a decimal string"},
      {"PayoutFromTreasury",
       payout,
       {{"bumpAuth", 1}, {"bumpTreasury", 2}, {"lamports", "18446744073709551616"}},
       "args.lamports must be a decimal string"},
      {"AddRaritiesToBank", rarities, {{"bumpAuth", 1}, {"rarityConfigs", nullptr}}, "args.rarityConfigs is required"},
      {"AddRaritiesToBank", rarities, {{"bumpAuth", 1}, {"rarityConfigs", tooMany}}, "out of range"},
      {"AddRaritiesToBank",
       rarities,
       {{"bumpAuth", 1}, {"rarityConfigs", {{{"Mint", Key(9).ToBase58()}}}}},
       "args.rarityConfigs[0].RarityPoints is required"},
  };
  for (const Case& c : cases) {
    auto built = BuildInstructionFromJson(c.name, c.accounts, c.arguments, Program);
    ASSERT_FALSE(built.Ok()) << c.expected;
    EXPECT_NE(built.Error().find(c.expected), std::string::npos) << built.Error();
  }
}

TEST(InstructionJson, ReadsEnumerationsByNameAndRequiresTheFarmConfig) {
  Json accounts = Json::object();
  std::uint8_t next = 1;
  // None of its keys is set. The object is needed just so that Each can supply the account names,
  // which keeps this JSON complete without listing them here.
  const InitFarmAccounts names;
  InitFarmAccounts::Each(names,
                         [&](const char* name, const auto&, unsigned) { accounts[name] = Key(next++).ToBase58(); });
  Json arguments = {
      {"bumpAuth", 1},
      {"bumpTreasury", 2},
      {"rewardTypeA", "Fixed"},
      {"rewardTypeB", "Variable"},
      {"farmConfig", {{"MinStakingPeriodSec", "0"}, {"CooldownPeriodSec", "60"}, {"UnstakingFeeLamp", "1"}}},
      {"maxCounts", nullptr},
      {"farmTreasury", Key(0xEE).ToBase58()}};
  auto built = BuildInstructionFromJson("InitFarm", accounts, arguments, Program);
  ASSERT_TRUE(built.Ok()) << built.Error();
  // 8 discriminator bytes, 2 bumps, 2 reward types, 24 for the config, 1 tag for the absent
  // maxCounts and 32 for the treasury key.
  EXPECT_EQ(built->data.size(), 69u);
  // Byte 10 follows the discriminator and both bumps and holds rewardTypeA, where Fixed is written
  // as 1.
  EXPECT_EQ(built->data[10], 1);

  arguments["rewardTypeA"] = "Bogus";
  auto badEnum = BuildInstructionFromJson("InitFarm", accounts, arguments, Program);
  ASSERT_FALSE(badEnum.Ok());
  // The error lists the accepted names, so a caller can correct the input from the message alone.
  EXPECT_NE(badEnum.Error().find("Variable, Fixed"), std::string::npos) << badEnum.Error();

  // The arguments are reused, so the valid name goes back first. That leaves the null farmConfig
  // as the sole reason to fail: null is accepted for the optional maxCounts but not here.
  arguments["rewardTypeA"] = "Fixed";
  arguments["farmConfig"] = nullptr;
  EXPECT_FALSE(BuildInstructionFromJson("InitFarm", accounts, arguments, Program).Ok());
}

TEST(GemFarmJson, DecodesAFarmInTheCliConventions) {
  Farm farm;
  farm.Version = 3;
  farm.FarmAuthorityBumpSeed = {0xFD};
  farm.FarmerCount = UINT64_MAX;
  farm.RewardA.RewardType = RewardType::Fixed;
  farm.RewardA.FixedRate.Schedule.Tier1 = TierConfig{.RewardRate = 5, .RequiredTenure = 6};
  farm.MaxCounts.MaxGems = 4000000000u;
  auto bytes = test::EncodeAccount(farm, 1008);
  // RewardA.VariableRate.RewardRate: after RewardA (235), its keys and type (65) and a 35-byte schedule + 40.
  std::fill(bytes.begin() + 235 + 65 + 75, bytes.begin() + 235 + 65 + 75 + 16, 0xFF);
  auto decoded = DecodeAccountToJson("farm", bytes);
  ASSERT_TRUE(decoded.Ok()) << decoded.Error();
  const Json& record = (*decoded)["record"];
  EXPECT_EQ(record["Version"], 3);
  // Byte arrays are printed as hex, even when they hold a single byte.
  EXPECT_EQ(record["FarmAuthorityBumpSeed"], "fd");
  EXPECT_EQ(record["FarmerCount"], "18446744073709551615");
  EXPECT_EQ(record["RewardA"]["RewardType"], "Fixed");
  EXPECT_EQ(record["RewardA"]["FixedRate"]["Schedule"]["Tier1"], (Json{{"RewardRate", "5"}, {"RequiredTenure", "6"}}));
  EXPECT_TRUE(record["RewardA"]["FixedRate"]["Schedule"]["Tier2"].is_null());
  EXPECT_EQ(record["RewardA"]["VariableRate"]["RewardRate"]["N"], "-1");
  // 64 digits for 32 reserved bytes, with leading zeros kept.
  EXPECT_EQ(record["RewardB"]["Reserved"], std::string(64, '0'));
  // A 32-bit field stays a JSON number. This value is above the signed 32-bit maximum, so reading
  // it as signed would turn it negative.
  EXPECT_EQ(record["MaxCounts"]["MaxGems"], 4000000000u);
  EXPECT_EQ(record["FarmManager"], chain::PublicKey().ToBase58());
}

// 128-bit numbers go out as decimal text, including both ends of the signed range.
TEST(GemFarmJson, PrintsNumber128AsDecimalText) {
  // The cast comes before the addition because UINT64_MAX + 1 would wrap to 0 in 64 bits. The
  // minimum is a case of its own since its magnitude, 2^127, does not fit a positive Int128, so
  // simply negating it would overflow.
  const std::vector<std::pair<Int128, std::string>> cases = {
      {0, "0"},
      {-1, "-1"},
      {static_cast<Int128>(UINT64_MAX) + 1, "18446744073709551616"},
      {Int128Max, "170141183460469231731687303715884105727"},
      {Int128Min, "-170141183460469231731687303715884105728"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(ToDecimal(value), text);
    EXPECT_EQ(ToJson(Number128{value}), (Json{{"N", text}}));
  }
}

TEST(GemFarmJson, DecodesOtherTypesAsNoRecordAndRefusesBadInput) {
  Farmer farmer;
  // 7 is outside the named states. Decoding keeps the raw value, so an account with an unknown
  // state can still be printed.
  farmer.State = static_cast<FarmerState>(7);
  const auto bytes = test::EncodeAccount(farmer);
  auto decoded = DecodeAccountToJson("farmer", bytes);
  ASSERT_TRUE(decoded.Ok()) << decoded.Error();
  EXPECT_EQ((*decoded)["record"]["State"], 7) << "a byte that names no member stays a number";

  // Farmer bytes read as another known type are a success with a null record. An unknown type name
  // or cut-off data is an error instead.
  auto other = DecodeAccountToJson("authorization-proof", bytes);
  ASSERT_TRUE(other.Ok()) << other.Error();
  EXPECT_EQ(*other, (Json{{"record", nullptr}}));

  EXPECT_FALSE(DecodeAccountToJson("vault", bytes).Ok());
  // The first 100 bytes still include the discriminator, so the type matches and the failure comes
  // from running out of data in the fields.
  auto truncated = DecodeAccountToJson("farmer", core::ByteView(bytes.data(), 100));
  ASSERT_FALSE(truncated.Ok());
  EXPECT_TRUE(test::IsOutOfRange(truncated.Error())) << truncated.Error();
}

}  // namespace
}  // namespace vantry::gemfarm
