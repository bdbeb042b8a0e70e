// The three gem-farm accounts: their stored discriminators, layouts and what their readers refuse.

#include <gtest/gtest.h>

#include <string>

#include "GemFarmTestSupport.h"
#include "chain/Base58.h"
#include "chain/Sha256.h"
#include "gemfarm/AuthorizationProof.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"

namespace vantry::gemfarm {
namespace {

using test::EncodeAccount;
using test::IsOutOfRange;
using test::Key;
using test::LittleEndian;

// Checks one account type's discriminator in its three stored forms, bytes, integer and Base58,
// against each other and against the first 8 bytes of the SHA-256 hash of "account:" plus the type
// name. The integer is read as little-endian. The name is passed as text because the hash needs
// its exact spelling.
template <class A>
void ExpectDiscriminatorForms(const std::string& name) {
  SCOPED_TRACE(name);
  const core::Bytes bytes(A::ACCOUNT_DISCRIMINATOR_BYTES.begin(), A::ACCOUNT_DISCRIMINATOR_BYTES.end());
  EXPECT_EQ(bytes, LittleEndian(A::ACCOUNT_DISCRIMINATOR));
  EXPECT_EQ(chain::Base58::Encode(bytes), A::ACCOUNT_DISCRIMINATOR_B58);
  const auto digest = chain::Sha256::Hash(core::ToBytes("account:" + name));
  EXPECT_EQ(core::Bytes(digest.begin(), digest.begin() + 8), bytes);
}

TEST(AccountDiscriminator, StoredFormsAgreeWithEachOtherAndTheHash) {
  ExpectDiscriminatorForms<Farm>("Farm");
  ExpectDiscriminatorForms<Farmer>("Farmer");
  ExpectDiscriminatorForms<AuthorizationProof>("AuthorizationProof");
}

// Builds a farm whose fields carry recognisable markers, so a single byte at a known offset shows
// which field landed there. With allTiers set, both rewards get all three optional tiers, which
// gives the longest form of the layout.
Farm SampleFarm(bool allTiers) {
  Farm farm;
  // The two bytes differ, so finding 0x02 first proves the little-endian order.
  farm.Version = 0x0102;
  farm.FarmManager = Key(1);
  farm.FarmAuthority = Key(3);
  farm.FarmAuthorityBumpSeed = {0xFD};
  farm.Bank = Key(5);
  farm.AuthorizedFunderCount = 7;
  for (FarmReward* reward : {&farm.RewardA, &farm.RewardB}) {
    if (allTiers)
      reward->FixedRate.Schedule.Tier1 = reward->FixedRate.Schedule.Tier2 = reward->FixedRate.Schedule.Tier3 =
          TierConfig{.RewardRate = 1, .RequiredTenure = 2};
  }
  farm.RewardB.RewardMint = Key(9);
  farm.MaxCounts = {.MaxFarmers = 0x11223344, .MaxGems = 5, .MaxRarityPoints = 6};
  // These are the last bytes of the layout, so the tests can recognise the end of the data by
  // 0xE4.
  farm.Reserved3 = {0xE1, 0xE2, 0xE3, 0xE4};
  return farm;
}

TEST(Farm, LaysOutItsFieldsAtTheirOffsets) {
  struct Case {
    bool allTiers;
    std::size_t size, rewardB, maxCounts;
  };
  // A present tier adds 16 bytes. RewardB moves by RewardA's three tiers, 3 × 16 = 48, from 492 +
  // 19 to 492 + 67. MaxCounts lies behind both rewards and moves by 6 × 16 = 96, as does the total
  // size, from 851 to 947.
  for (const Case& c : {Case{false, 851, 492 + 19, 787}, Case{true, 947, 492 + 67, 787 + 96}}) {
    SCOPED_TRACE(c.size);
    const Farm farm = SampleFarm(c.allTiers);
    const auto bytes = EncodeAccount(farm);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(bytes[8], 0x02);
    EXPECT_EQ(bytes[138], 0xFD) << "the bump seed is the one byte at 138";
    EXPECT_EQ(bytes[139], 5) << "Bank follows it";
    EXPECT_EQ(bytes[227], 7) << "AuthorizedFunderCount";
    EXPECT_EQ(bytes[c.rewardB], 9) << "RewardB.RewardMint";
    EXPECT_EQ(core::Bytes(bytes.begin() + c.maxCounts, bytes.begin() + c.maxCounts + 4), LittleEndian(0x11223344, 4));
    EXPECT_EQ(bytes.back(), 0xE4);

    // The result has two layers: the outer one reports a read error, the inner one is empty when
    // the data belongs to another account type. Both are asserted before the double dereference.
    auto read = Farm::Deserialize(bytes);
    ASSERT_TRUE(read.Ok()) << read.Error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, farm);
  }
}

TEST(Farm, IgnoresBytesAfterTheFieldsAndFailsShortOfThem) {
  const Farm farm = SampleFarm(false);
  // The fields end at 851, so 157 bytes of padding follow, and the reader must not demand an exact
  // length.
  auto padded = Farm::Deserialize(EncodeAccount(farm, 1008));  // a real account's length
  ASSERT_TRUE(padded.Ok()) << padded.Error();
  ASSERT_TRUE(padded->has_value());
  EXPECT_EQ(**padded, farm);

  auto bytes = EncodeAccount(farm);
  // One missing byte cuts into the last field only, so the error must name Reserved3, the field
  // where the data ran out.
  bytes.pop_back();
  auto short1 = Farm::Deserialize(bytes);
  ASSERT_FALSE(short1.Ok());
  EXPECT_TRUE(IsOutOfRange(short1.Error())) << short1.Error();
  EXPECT_NE(short1.Error().find("Reserved3"), std::string::npos) << short1.Error();
}

// The markers suit the offset checks: the timestamp has eight different bytes, and the largest
// Int128 puts 0x7F in its top byte.
Farmer SampleFarmer() {
  Farmer farmer;
  farmer.Farm = Key(1);
  farmer.Identity = Key(2);
  farmer.State = FarmerState::PendingCooldown;
  farmer.CooldownEndsTs = 0x0102030405060708;
  farmer.RewardA.VariableRate.LastRecordedAccruedRewardPerRarityPoint.N = Int128Max;
  farmer.RewardB.PaidOutReward = 0xAB;
  return farmer;
}

TEST(Farmer, LaysOutItsFieldsAtTheirOffsets) {
  const Farmer farmer = SampleFarmer();
  const auto bytes = EncodeAccount(farmer);
  ASSERT_EQ(bytes.size(), 463u);
  EXPECT_EQ(bytes[104], 2) << "State";
  EXPECT_EQ(bytes[129], 0x08) << "CooldownEndsTs";
  // RewardA starts at 137, and 16 bytes come before its Number128. The value is little-endian, so
  // its most significant byte is the last of its 16.
  EXPECT_EQ(bytes[137 + 16 + 15], 0x7F) << "last byte of RewardA's Number128";
  EXPECT_EQ(bytes[284], 0xAB) << "RewardB begins at 284";

  auto read = Farmer::Deserialize(bytes);
  ASSERT_TRUE(read.Ok()) << read.Error();
  ASSERT_TRUE(read->has_value());
  EXPECT_EQ(**read, farmer);
}

// The exact size is the 8-byte discriminator plus three 32-byte fields, 104 in all. The filler
// 0xEE differs from the 0x33 in Reserved, so a read past the end would show in the comparison.
TEST(AuthorizationProof, DecodesTheSameWithTrailingBytes) {
  AuthorizationProof proof;
  proof.AuthorizedFunder = Key(4);
  proof.Farm = Key(5);
  proof.Reserved.fill(0x33);
  const auto exact = EncodeAccount(proof);
  ASSERT_EQ(exact.size(), 104u);
  auto longer = exact;
  longer.insert(longer.end(), 50, 0xEE);
  for (const auto& bytes : {exact, longer}) {
    auto read = AuthorizationProof::Deserialize(bytes);
    ASSERT_TRUE(read.Ok()) << read.Error();
    ASSERT_TRUE(read->has_value());
    EXPECT_EQ(**read, proof);
  }
}

// Another account type is no record, not an error; data too short to hold a discriminator is an error.
TEST(AccountDiscriminator, AnotherTypeYieldsNoRecord) {
  // The farmer data is shorter than the smallest farm, 463 bytes against 851, yet reading it as a
  // farm gives no error. The discriminator must therefore be decided before any field is read.
  const auto farmer = EncodeAccount(SampleFarmer());
  const auto farm = EncodeAccount(SampleFarm(false));
  auto asFarm = Farm::Deserialize(farmer);
  ASSERT_TRUE(asFarm.Ok()) << asFarm.Error();
  EXPECT_FALSE(asFarm->has_value());
  auto asFarmer = Farmer::Deserialize(farm);
  ASSERT_TRUE(asFarmer.Ok()) << asFarmer.Error();
  EXPECT_FALSE(asFarmer->has_value());
  auto asProof = AuthorizationProof::Deserialize(farm);
  ASSERT_TRUE(asProof.Ok()) << asProof.Error();
  EXPECT_FALSE(asProof->has_value());

  // Seven bytes are one short of a discriminator, so the type cannot be determined and the read
  // fails instead of returning no record.
  auto empty = Farm::Deserialize(core::ByteView(farm.data(), 7));
  ASSERT_FALSE(empty.Ok());
  EXPECT_TRUE(IsOutOfRange(empty.Error())) << empty.Error();
}

}  // namespace
}  // namespace vantry::gemfarm
