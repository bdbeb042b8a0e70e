// Read-back: a record read from its bytes and written into a zeroed buffer gives the same bytes, for
// generated records of every kind with each optional present and absent.

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "GemFarmTestSupport.h"
#include "gemfarm/AuthorizationProof.h"
#include "gemfarm/Farm.h"
#include "gemfarm/Farmer.h"
#include "gemfarm/FixedRateConfig.h"
#include "gemfarm/RarityConfig.h"
#include "gemfarm/VariableRateConfig.h"

namespace vantry::gemfarm {
namespace {

// Fills every field of a record with random values; `presence` decides each optional in visiting order.
class RandomFill {
 public:
  RandomFill(std::uint64_t seed, std::uint32_t presence) : _random(seed), _presence(presence) {}

  template <class T>
  requires std::is_integral_v<T>
  void operator()(const char*, T& value) { value = static_cast<T>(_random()); }
  void operator()(const char*, Int128& value) {
    // Below 2^127, as every number the writer accepts.
    value = static_cast<Int128>(((static_cast<UInt128>(_random()) << 64) | _random()) >> 1);
  }
  void operator()(const char*, chain::PublicKey& key) {
    chain::PublicKey::Array bytes;
    (*this)("", bytes);
    key = chain::PublicKey(bytes);
  }
  template <std::size_t N>
  void operator()(const char*, std::array<std::uint8_t, N>& bytes) {
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(_random());
  }
  template <class E>
  requires std::is_enum_v<E>
  void operator()(const char*, E& value) { value = static_cast<E>(_random() % MemberNames(E{}).size()); }
  template <class T>
  void operator()(const char* name, std::optional<T>& value) {
    const bool present = (_presence >> (_optionals++ % 32)) & 1;
    value.reset();
    if (!present) return;
    value.emplace();
    (*this)(name, *value);
  }
  template <WireFields R>
  void operator()(const char*, R& record) {
    R::Fields(*this, record);
  }

 private:
  std::mt19937_64 _random;
  std::uint32_t _presence;
  unsigned _optionals = 0;
};

template <class R>
R Generated(std::uint64_t seed, std::uint32_t presence) {
  R record;
  RandomFill fill(seed, presence);
  fill("", record);
  return record;
}

// Presence masks (bit i decides the i-th optional): every combination of the first three, all present,
// and mixtures for records with two schedules.
const std::uint32_t Masks[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFFFFFF, 0x55555555, 0xAAAAAAAA, 0x0FC0, 0x12345678};

template <class R>
void ExpectRecordReadBack() {
  for (std::uint32_t mask : Masks) {
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
      const R original = Generated<R>(seed, mask);
      const core::Bytes bytes = test::Encode(original);
      R read;
      auto consumed = R::Deserialize(bytes, 0, read);
      ASSERT_TRUE(consumed.Ok()) << consumed.Error();
      EXPECT_EQ(*consumed, bytes.size());
      EXPECT_EQ(read, original);
      core::Bytes again(bytes.size(), 0);
      auto written = read.Serialize(again, 0);
      ASSERT_TRUE(written.Ok()) << written.Error();
      EXPECT_EQ(again, bytes) << "mask " << mask << " seed " << seed;
    }
  }
}

template <class A>
void ExpectAccountReadBack() {
  for (std::uint32_t mask : Masks) {
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
      const A original = Generated<A>(seed, mask);
      const core::Bytes bytes = test::EncodeAccount(original);
      auto read = A::Deserialize(bytes);
      ASSERT_TRUE(read.Ok()) << read.Error();
      ASSERT_TRUE(read->has_value());
      EXPECT_EQ(**read, original) << "mask " << mask << " seed " << seed;
      EXPECT_EQ(test::EncodeAccount(**read), bytes);
    }
  }
}

TEST(ReadBack, EveryRecordWritesBackTheBytesItWasReadFrom) {
  ExpectRecordReadBack<RarityConfig>();
  ExpectRecordReadBack<Number128>();
  ExpectRecordReadBack<TierConfig>();
  ExpectRecordReadBack<FixedRateSchedule>();
  ExpectRecordReadBack<FixedRateConfig>();
  ExpectRecordReadBack<VariableRateConfig>();
  ExpectRecordReadBack<FixedRateReward>();
  ExpectRecordReadBack<VariableRateReward>();
  ExpectRecordReadBack<FundsTracker>();
  ExpectRecordReadBack<TimeTracker>();
  ExpectRecordReadBack<FarmReward>();
  ExpectRecordReadBack<FarmConfig>();
  ExpectRecordReadBack<MaxCounts>();
  ExpectRecordReadBack<FarmerVariableRateReward>();
  ExpectRecordReadBack<FarmerFixedRateReward>();
  ExpectRecordReadBack<FarmerReward>();
}

TEST(ReadBack, EveryAccountReadsBackAsGenerated) {
  ExpectAccountReadBack<Farm>();
  ExpectAccountReadBack<Farmer>();
  ExpectAccountReadBack<AuthorizationProof>();
}

// Each of the eight tier combinations of a schedule occurs among the masks above.
TEST(ReadBack, MasksCoverEveryTierCombination) {
  std::set<int> seen;
  for (std::uint32_t mask : Masks) {
    const auto schedule = Generated<FixedRateSchedule>(0, mask);
    seen.insert(int(schedule.Tier1.has_value()) | int(schedule.Tier2.has_value()) << 1 |
                int(schedule.Tier3.has_value()) << 2);
  }
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace vantry::gemfarm
