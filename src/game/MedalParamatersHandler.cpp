/*
 * Scans the medal table for the first entry the score satisfies.
 */
#include "game/MedalParamatersHandler.h"

namespace vantry {

const Medal* MedalParamatersHandler::GetMedalWithScore(std::int32_t score) const {
  if (!medalHandler) return nullptr;
  // With requirements 30, 20, 10, a score of 25 skips 30 and returns the 20 entry.
  for (const Medal& m : medalHandler->Medals)
    if (m.MinPointsRequired <= score) return &m;
  return nullptr;
}

}  // namespace vantry
