#pragma once
// HighscoreLookup: how the NFT screens find the highscore entry of a mint without depending on the
// highscore service (which itself builds on the NFT records). app/ sets it to
// HighscoreService::GetHighscoreForPubkey; unset, every NFT shows as not loaded yet. Main thread only.

#include <functional>
#include <string_view>

#include "highscore/HighscoreEntry.h"

namespace vantry {

struct HighscoreLookup {
  // The entry of `mint` (its first 8 characters are the key), or null.
  std::function<HighscoreEntry*(std::string_view mint)> Find;

  HighscoreEntry* For(std::string_view mint) const { return Find ? Find(mint) : nullptr; }

  // The lookup of this process.
  static HighscoreLookup& Main() {
    static HighscoreLookup lookup;
    return lookup;
  }
};

}  // namespace vantry
