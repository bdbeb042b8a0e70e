#pragma once
// NftCacheIndex: the mints an owner's last NFT load listed, kept in the data folder (`File`), so that the
// next load can read and decode their cache files while it still waits for the node's listing.
//
// It only says what to read early: every cache file is still checked as it is read, and the listing alone
// decides what is delivered. An index that is missing (a data folder from before it existed), does not
// parse or names something that is not a key reads as empty, and then nothing is read early. Main thread.

#include <cstddef>
#include <string>
#include <vector>

#include "core/Result.h"
#include "core/Storage.h"

namespace vantry {

struct NftCacheIndex {
  static constexpr const char* File = "nft-index.json";
  // Owners kept, the most recent first; an older one drops out.
  static constexpr std::size_t MaxOwners = 8;

  // The mints of `owner`'s last load, in listing order; empty when none are known.
  static std::vector<std::string> Mints(const core::Storage& storage, const std::string& owner);
  // Keeps `mints` (keys only, each once) as `owner`'s, first among the owners; writes only on a change.
  static core::Status Remember(core::Storage& storage, const std::string& owner, const std::vector<std::string>& mints);
};

}  // namespace vantry
