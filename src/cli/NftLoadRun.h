#pragma once
// NftLoadRun: the game's own NFT loading for one owner, run headless outside the game (vantry-cli
// load-nfts, benchmarks): the same NftService and lookup, on a scene of its own, with `cacheDir` as the
// persistent data folder. Blocks the calling thread until the load ends. Main thread only.
// @warning Sets the process-wide data folder and preference store to `cacheDir`.

#include <cstddef>
#include <filesystem>
#include <string>

#include "chain/PublicKey.h"
#include "core/Result.h"

namespace vantry {

struct NftLoadStats {
  std::size_t nfts = 0;           // NFTs loaded, the dummy not counted
  std::size_t tokenAccounts = 0;  // token accounts the node listed
  double ms = 0;                  // wall time of the load
  std::size_t rpcCalls = 0;       // HTTP POSTs (JSON-RPC)
  std::size_t httpGets = 0;       // documents and images fetched
};

class NftLoadRun {
 public:
  // `cold`: empties `cacheDir` first and loads without the cache; otherwise uses what is cached.
  [[nodiscard]] static core::Result<NftLoadStats> Run(const std::string& rpcUrl, const chain::PublicKey& owner,
                                                      const std::filesystem::path& cacheDir, bool cold);
};

}  // namespace vantry
