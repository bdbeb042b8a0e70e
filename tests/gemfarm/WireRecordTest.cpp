// The wire form of the gem-farm value records: schedule sizes, tier tags, 128-bit numbers, composite
// sizes, and out-of-range reads and writes.

#include <gtest/gtest.h>

#include <vector>

#include "GemFarmTestSupport.h"
#include "gemfarm/FarmConfig.h"
#include "gemfarm/FarmReward.h"
#include "gemfarm/FarmerReward.h"
#include "gemfarm/FixedRateConfig.h"
#include "gemfarm/FixedRateSchedule.h"
#include "gemfarm/MaxCounts.h"
#include "gemfarm/Number128.h"
#include "gemfarm/RarityConfig.h"

namespace vantry::gemfarm {
namespace {

using test::Encode;
using test::IsOutOfRange;
using test::Join;
using test::LittleEndian;

// The expected bytes and sizes are worked out by hand here, so a layout mistake made alike in
// reading and writing still shows. Most tests encode a record built from `TierA` and `Schedule`,
// then check its length, single offsets or the whole vector, and some read it back. The bytes
// within these sample numbers all differ, so a reversed byte order or two swapped fields changes
// the result. The failure tests look at the target as well as the error: a failed read leaves the
// record alone, while a failed write may leave earlier fields in the buffer.
const TierConfig TierA{.RewardRate = 0x1112131415161718, .RequiredTenure = 0x2122232425262728};

// Each flag fills its tier with `TierA`; a tier left out stays an empty optional, which costs one
// tag byte on the wire.
FixedRateSchedule Schedule(bool tier1, bool tier2, bool tier3) {
  FixedRateSchedule schedule{.BaseRate = 0x0102030405060708, .Denominator = 0x0A0B0C0D0E0F1011};
  if (tier1) schedule.Tier1 = TierA;
  if (tier2) schedule.Tier2 = TierA;
  if (tier3) schedule.Tier3 = TierA;
  return schedule;
}

// The 19 bytes are the base rate (8), three tags (1 each) and the denominator (8). Two tiers add 2
// * 16, which gives 51.
TEST(FixedRateSchedule, IsNineteenBytesPlusSixteenPerTier) {
  struct Case {
    bool tier1, tier2, tier3;
    std::size_t size;
  };
  for (const Case& c : std::vector<Case>{
           {false, false, false, 19}, {false, true, false, 35}, {true, false, true, 51}, {true, true, true, 67}}) {
    SCOPED_TRACE(testing::Message() << c.tier1 << c.tier2 << c.tier3);
    const auto bytes = Encode(Schedule(c.tier1, c.tier2, c.tier3));
    EXPECT_EQ(bytes.size(), c.size);
    FixedRateSchedule read;
    auto consumed = FixedRateSchedule::Deserialize(bytes, 0, read);
    ASSERT_TRUE(consumed.Ok()) << consumed.Error();
    EXPECT_EQ(*consumed, c.size);
    EXPECT_EQ(read, Schedule(c.tier1, c.tier2, c.tier3));
  }
}

TEST(FixedRateSchedule, LaysOutBaseRateTagsTiersAndDenominator) {
  const auto base = LittleEndian(0x0102030405060708);
  const auto denominator = LittleEndian(0x0A0B0C0D0E0F1011);
  EXPECT_EQ(Encode(Schedule(false, false, false)), Join({base, {0, 0, 0}, denominator}));
  // A tier sits directly behind its own tag, so whatever follows moves: with Tier2 present,
  // Tier3's tag goes from byte 10 to byte 26 and the denominator from 11 to 27.
  EXPECT_EQ(Encode(Schedule(false, true, false)),
            Join({base, {0, 1}, LittleEndian(TierA.RewardRate), LittleEndian(TierA.RequiredTenure), {0}, denominator}));
}

// Such a record does not write back the same bytes, since an absent tier is written with tag 0.
TEST(FixedRateSchedule, ReadsAnyTagOtherThanOneAsAbsent) {
  const auto tier = Join({LittleEndian(TierA.RewardRate), LittleEndian(TierA.RequiredTenure)});
  // Tier1's tag is 2 (absent), then Tier2 is present, then Tier3's tag is 0xFF (absent).
  const auto bytes = Join({LittleEndian(7), {2, 1}, tier, {0xFF}, LittleEndian(9)});
  FixedRateSchedule read;
  auto consumed = FixedRateSchedule::Deserialize(bytes, 0, read);
  ASSERT_TRUE(consumed.Ok()) << consumed.Error();
  // 8 + 2 + 16 + 1 + 8 = 35: the tags 2 and 0xFF take one byte each and no tier after them. Had
  // either been read as present, the later fields would come from the wrong place.
  EXPECT_EQ(*consumed, 35u);
  EXPECT_FALSE(read.Tier1);
  ASSERT_TRUE(read.Tier2);
  EXPECT_EQ(*read.Tier2, TierA);
  EXPECT_FALSE(read.Tier3);
  EXPECT_EQ(read.Denominator, 9u);
}

TEST(Number128, ReadsTwosComplementLittleEndian) {
  struct Case {
    core::Bytes bytes;
    Int128 value;
  };
  core::Bytes max(16, 0xFF);
  max[15] = 0x7F;
  core::Bytes min(16, 0);
  min[15] = 0x80;
  core::Bytes one(16, 0);
  one[0] = 1;
  // Byte 8 is the lowest byte of the upper half, so this is 2^64; swapped halves would read it as
  // 1.
  core::Bytes high(16, 0);
  high[8] = 1;
  for (const Case& c : std::vector<Case>{{core::Bytes(16, 0), 0},
                                         {one, 1},
                                         {high, static_cast<Int128>(1) << 64},
                                         {core::Bytes(16, 0xFF), -1},
                                         {max, Int128Max},
                                         {min, Int128Min}}) {
    SCOPED_TRACE(core::ToHex(c.bytes));
    Number128 read;
    auto consumed = Number128::Deserialize(c.bytes, 0, read);
    ASSERT_TRUE(consumed.Ok()) << consumed.Error();
    EXPECT_EQ(*consumed, 16u);
    EXPECT_TRUE(read.N == c.value) << ToDecimal(read.N);
  }
}

// Writing accepts a narrower range than reading: a negative number can be read but is refused
// here.
TEST(Number128, WritesFromZeroToTwoToThe127MinusOne) {
  core::Bytes max(16, 0xFF);
  max[15] = 0x7F;
  EXPECT_EQ(Encode(Number128{Int128Max}), max);
  EXPECT_EQ(Encode(Number128{0}), core::Bytes(16, 0));
  // 0x80 has the top bit of its byte set; the 15 zero bytes after it show that this bit is not
  // spread upwards as a sign.
  EXPECT_EQ(Encode(Number128{0x80}), Join({{0x80}, core::Bytes(15, 0)}));

  // Read back negative, these stand for 2^127 and more on the wire.
  for (Int128 value : {Int128(-1), Int128Min}) {
    // Written out, -1 would leave sixteen 0xFF bytes and `Int128Min` a 0x80 in the last one. A
    // buffer still all zero shows that the value is refused before the first byte is stored.
    core::Bytes buffer(16, 0);
    auto written = Number128{value}.Serialize(buffer, 0);
    ASSERT_FALSE(written.Ok());
    EXPECT_TRUE(IsOutOfRange(written.Error())) << written.Error();
    EXPECT_EQ(buffer, core::Bytes(16, 0)) << "nothing written";
  }
}

// The number reads back as written even where the buffer held other bytes: all 16 are written.
TEST(Number128, OverwritesEveryByteOfAUsedBuffer) {
  // If just the low byte were written, the other fifteen would stay 0xAA and the number would read
  // back negative instead of 5.
  core::Bytes buffer(16, 0xAA);
  ASSERT_TRUE(Number128{5}.Serialize(buffer, 0).Ok());
  Number128 read;
  ASSERT_TRUE(Number128::Deserialize(buffer, 0, read).Ok());
  EXPECT_TRUE(read.N == 5) << ToDecimal(read.N);
}

TEST(WireRecord, CompositeSizesFollowTheScheduleSize) {
  for (bool allTiers : {false, true}) {
    SCOPED_TRACE(allTiers ? "three tiers" : "no tiers");
    // 67 is 19 + 3 * 16. The records around a schedule add a fixed amount to it, so testing both
    // ends shows that nothing else in them changes size.
    const std::size_t schedule = allTiers ? 67 : 19;
    const FixedRateSchedule s = Schedule(allTiers, allTiers, allTiers);
    FarmReward farmReward;
    farmReward.FixedRate.Schedule = s;
    FarmerReward farmerReward;
    farmerReward.FixedRate.PromisedSchedule = s;
    EXPECT_EQ(Encode(FixedRateConfig{.Schedule = s}).size(), schedule + 16);
    EXPECT_EQ(Encode(farmReward.FixedRate).size(), schedule + 40);
    // 257 is made up of 65 bytes before the fixed-rate part, its own 40 beyond the schedule, then
    // 72, 24 and 56 for the variable rate, funds and times.
    EXPECT_EQ(Encode(farmReward).size(), schedule + 257);
    EXPECT_EQ(Encode(farmerReward.FixedRate).size(), schedule + 48);
    EXPECT_EQ(Encode(farmerReward).size(), schedule + 128);
  }
  // Default records have no tiers, so the schedule counts 19: 19 + 257 = 276 and 19 + 128 = 147.
  EXPECT_EQ(Encode(FarmReward{}).size(), 276u);
  EXPECT_EQ(Encode(FarmerReward{}).size(), 147u);
  EXPECT_EQ(Encode(RarityConfig{}).size(), 34u);
  EXPECT_EQ(Encode(MaxCounts{}).size(), 12u);
  EXPECT_EQ(Encode(FarmConfig{}).size(), 24u);
}

TEST(WireRecord, FarmRewardPutsTheFixedRatePartFirst) {
  FarmReward reward;
  reward.RewardType = RewardType::Fixed;
  // Each marker fits in one byte and numbers are little-endian, so it lands on the first byte of
  // its field and pins that field's offset.
  reward.FixedRate.ReservedAmount = 0x55;
  reward.VariableRate.RewardLastUpdatedTs = 0x66;
  reward.Funds.TotalFunded = 0x77;
  reward.Times.LockEndTs = 0x88;
  const auto bytes = Encode(reward);
  EXPECT_EQ(bytes[64], 1);
  // No tier is set, so S is 19 and the four markers are expected at bytes 84, 140, 196 and 236.
  EXPECT_EQ(bytes[65 + 19], 0x55);        // ReservedAmount at 65 + S
  EXPECT_EQ(bytes[19 + 105 + 16], 0x66);  // VariableRate at S + 105, its time stamp 16 further
  EXPECT_EQ(bytes[19 + 177], 0x77);       // Funds at S + 177
  EXPECT_EQ(bytes[19 + 201 + 16], 0x88);  // Times at S + 201, LockEndTs 16 further
}

// Every length short of the record fails, names the field it ran out at, and hands out nothing.
TEST(WireRecord, ReadingPastTheEndIsOutOfRangeAndHandsOutNothing) {
  FarmerReward reward;
  // Two tiers and one gap make the record 51 + 128 = 179 bytes, so the cuts below fall inside
  // tags, inside tiers and between fields.
  reward.FixedRate.PromisedSchedule = Schedule(true, false, true);
  reward.AccruedReward = 42;
  const auto bytes = Encode(reward);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    FarmerReward untouched;
    // A value the encoded record does not hold: if it survives, the failed read has not stored its
    // partial result in the caller's record.
    untouched.PaidOutReward = 99;
    // The bytes beyond the view are still there and valid, so an overrun would read sensible
    // values; the failure has to come from the view's length.
    auto consumed = FarmerReward::Deserialize(core::ByteView(bytes.data(), length), 0, untouched);
    ASSERT_FALSE(consumed.Ok()) << "length " << length;
    EXPECT_TRUE(IsOutOfRange(consumed.Error())) << consumed.Error();
    EXPECT_EQ(untouched.PaidOutReward, 99u);
  }
  core::Bytes shifted = Join({core::Bytes(5, 0xEE), bytes});
  FarmerReward read;
  ASSERT_TRUE(FarmerReward::Deserialize(shifted, 5, read).Ok());
  EXPECT_EQ(read, reward);
  // The offset is larger than the size, where an unsigned size minus offset would wrap to a huge
  // remainder.
  EXPECT_FALSE(FarmerReward::Deserialize(shifted, shifted.size() + 1, read).Ok()) << "offset past the end";
}

TEST(WireRecord, WritingPastTheEndIsOutOfRangeAndKeepsWhatWasWritten) {
  const FarmConfig config{.MinStakingPeriodSec = 1, .CooldownPeriodSec = 2, .UnstakingFeeLamp = 3};
  // The record needs 24 bytes. 20 hold the first two fields and only half of `UnstakingFeeLamp`.
  core::Bytes buffer(20, 0xEE);
  auto written = config.Serialize(buffer, 0);
  ASSERT_FALSE(written.Ok());
  EXPECT_TRUE(IsOutOfRange(written.Error())) << written.Error();
  EXPECT_NE(written.Error().find("UnstakingFeeLamp"), std::string::npos) << written.Error();
  // The field that does not fit is not begun, so the last four bytes keep 0xEE, but the two before
  // it stay written. After a failed write the buffer is therefore not what it was.
  EXPECT_EQ(buffer, Join({LittleEndian(1), LittleEndian(2), core::Bytes(4, 0xEE)}));

  // From offset 3 exactly 24 bytes remain, which is enough; from offset 4 there are 23, one too
  // few.
  core::Bytes exact(24 + 3, 0);
  EXPECT_TRUE(config.Serialize(exact, 3).Ok());
  EXPECT_FALSE(config.Serialize(exact, 4).Ok());
  EXPECT_FALSE(config.Serialize(exact, 100).Ok()) << "offset past the end";
}

}  // namespace
}  // namespace vantry::gemfarm
