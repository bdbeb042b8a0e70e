#pragma once
// HighscoreEntry: the in-memory highscore of one NFT, owned by the highscore service and handed out by
// reference, so a later update is visible to everyone holding it.

#include <cstdint>
#include <string>

namespace vantry {

struct HighscoreEntry {
  std::uint32_t Highscore = 0;  // the last value read from chain; 0 until one is read
  std::string Seed;             // the entry's key: the first 8 characters of a base58 key
  bool AccountLoaded = false;   // a read of the account completed, whether or not it existed
};

}  // namespace vantry
