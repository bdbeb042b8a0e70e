// libFuzzer target: every gem-farm record reader. The first input byte picks the record type, the second
// is the read offset (so offsets past the end are reached too), the rest is the data. Besides not crashing
// or reading out of bounds, a successful read must consume no more than was there, and whatever it read
// must write back and read again as the same record.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gemfarm/FarmConfig.h"
#include "gemfarm/FarmReward.h"
#include "gemfarm/FarmerFixedRateReward.h"
#include "gemfarm/FarmerReward.h"
#include "gemfarm/FarmerVariableRateReward.h"
#include "gemfarm/FixedRateConfig.h"
#include "gemfarm/FixedRateReward.h"
#include "gemfarm/FixedRateSchedule.h"
#include "gemfarm/FundsTracker.h"
#include "gemfarm/MaxCounts.h"
#include "gemfarm/Number128.h"
#include "gemfarm/RarityConfig.h"
#include "gemfarm/TierConfig.h"
#include "gemfarm/TimeTracker.h"
#include "gemfarm/VariableRateConfig.h"
#include "gemfarm/VariableRateReward.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

template <class Record>
void RoundTrip(vantry::core::ByteView bytes, std::size_t offset) {
  Record read;
  auto consumed = Record::Deserialize(bytes, offset, read);
  if (!consumed) return;
  Check(offset <= bytes.size() && *consumed <= bytes.size() - offset);

  // Tags other than 1 come back as 0, and a negative Number128 is refused; otherwise the same record.
  std::vector<std::uint8_t> again(*consumed, 0);
  auto written = read.Serialize(again, 0);
  if (!written) return;
  Check(*written <= *consumed);
  Record reread;
  auto rereadSize = Record::Deserialize(again, 0, reread);
  Check(rereadSize.Ok() && *rereadSize == *written && reread == read);
}

template <class... Records>
struct Readers {
  static constexpr void (*table[])(vantry::core::ByteView, std::size_t) = {&RoundTrip<Records>...};
};

using namespace vantry::gemfarm;
using All = Readers<RarityConfig, Number128, TierConfig, FixedRateSchedule, FixedRateConfig, VariableRateConfig,
                    FixedRateReward, VariableRateReward, FundsTracker, TimeTracker, FarmReward, FarmConfig, MaxCounts,
                    FarmerVariableRateReward, FarmerFixedRateReward, FarmerReward>;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  constexpr std::size_t count = sizeof(All::table) / sizeof(All::table[0]);
  All::table[data[0] % count](vantry::core::ByteView(data + 2, size - 2), data[1]);
  return 0;
}
