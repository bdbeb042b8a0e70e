#pragma once
// MedalParamatersHandler: looks up the medal a score earns in the medal table.

#include <memory>

#include "engine/Component.h"
#include "game/MedalParameters.h"

namespace vantry {

class MedalParamatersHandler : public engine::Component {
 public:
  std::shared_ptr<const MedalParameters> medalHandler;  // the table, shared as an asset

  // The first medal in table order whose requirement is at most `score` (the best one earned, with the
  // table in descending order), or null.
  const Medal* GetMedalWithScore(std::int32_t score) const;
};

}  // namespace vantry
