#pragma once
// MedalParameters: the medal table, kept in descending order of requirement. Validate() puts it in that
// order (as the editor does after an edit); the game relies on the stored order and never sorts at run time.

#include <algorithm>
#include <vector>

#include "game/Medal.h"

namespace vantry {

struct MedalParameters {
  std::vector<Medal> Medals;

  // Sorts by CompareTo; entries with equal requirements keep their stored order.
  void Validate() {
    std::stable_sort(Medals.begin(), Medals.end(), [](const Medal& a, const Medal& b) { return a.CompareTo(b) < 0; });
  }
};

}  // namespace vantry
