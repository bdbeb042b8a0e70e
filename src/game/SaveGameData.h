#pragma once
// SaveGameData: what the game keeps on this device between runs.

#include <cstdint>

namespace vantry {

struct SaveGameData {
  std::int32_t HighestScore = 0;  // the local best score
};

}  // namespace vantry
