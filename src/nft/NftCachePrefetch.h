#pragma once
// NftCachePrefetch: cached NFT records read ahead of the lookups that want them. A mint's cache files are
// read on the main thread when it is started and decoded on the worker pool; its outcome is what reading
// the cache at lookup time would give: the record with its image, or none when either file is missing or
// does not decode (so a broken cache file is fetched again, never shown).
//
// A warm NFT load starts the mints of the owner's last load (NftCacheIndex) before the node has listed the
// wallet, so the files are read and decoded while that request is on the wire; the load pipeline starts
// the rest itself. Decodes still running when the object goes end on their own. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Coroutine.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace core {
class WorkerPool;
}

class NftCachePrefetch {
 public:
  explicit NftCachePrefetch(core::WorkerPool& workers);
  ~NftCachePrefetch();
  NftCachePrefetch(const NftCachePrefetch&) = delete;
  NftCachePrefetch& operator=(const NftCachePrefetch&) = delete;

  // Reads the cache files of each mint not started yet and hands their decoding to the pool.
  void Start(const std::vector<std::string>& mints);
  bool Has(const std::string& mint) const { return _entries.count(mint) != 0; }

 private:
  struct Entry {
    bool done = false;
    std::optional<VantryNft> nft;
    coro::coroutine_handle<> waiting;
  };

 public:
  struct Awaiter {
    std::shared_ptr<Entry> entry;
    bool await_ready() const noexcept { return !entry || entry->done; }
    void await_suspend(coro::coroutine_handle<> h) { entry->waiting = h; }
    std::optional<VantryNft> await_resume() { return entry ? std::move(entry->nft) : std::nullopt; }
  };
  // The outcome for a started mint, once decoded, moved out (none for a mint not started, or taken
  // before). One awaiter per mint at a time.
  Awaiter Take(const std::string& mint);

 private:
  core::WorkerPool& _workers;
  std::map<std::string, std::shared_ptr<Entry>> _entries;
};

}  // namespace vantry
