#pragma once
// NftCachePrefetch: the read-ahead of an NFT load's cache files and metadata accounts, so that they are
// under way while the node lists the wallet; NftLoadPipeline.h says how its lookups take them. A warm load
// starts it with the mints of the owner's last load (NftCacheIndex); the pipeline starts the rest itself.
// Decodes and the call still running when the object goes end on their own. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chain/AccountInfo.h"
#include "core/Coroutine.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace chain {
class RpcClient;
}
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
  // Asks in one getMultipleAccounts call for the metadata accounts of the mints started so far whose cache
  // files are not there (at most 100, in the order started), leaving out those in `skip`. @warning `rpc`
  // must outlive the call.
  void AskMetadata(chain::RpcClient& rpc, const std::set<std::string>& skip);

 private:
  struct Entry {
    bool done = false;
    bool missing = false;  // a file was not there
    std::optional<VantryNft> nft;
    coro::coroutine_handle<> waiting;
  };
  // A metadata account asked for ahead: once answered, `answered` (the node gave an answer) and the
  // account, none when there is no such account.
  struct Early {
    bool done = false;
    bool answered = false;
    std::optional<chain::AccountInfo> account;
    std::vector<coro::coroutine_handle<>> waiting;
  };

 public:
  struct Awaiter {
    std::shared_ptr<Entry> entry;
    bool await_ready() const noexcept { return !entry || entry->done; }
    void await_suspend(coro::coroutine_handle<> h) { entry->waiting = h; }
    std::optional<VantryNft> await_resume() { return entry ? std::move(entry->nft) : std::nullopt; }
  };
  // The outcome for a started mint, once decoded, moved out: the record with its image, or none when either
  // cache file was missing or did not decode (as reading the cache at lookup time would give), for a mint
  // not started, or taken before. One awaiter per mint at a time.
  Awaiter Take(const std::string& mint);
  struct AccountAwaiter {
    std::shared_ptr<Early> early;
    bool await_ready() const noexcept { return !early || early->done; }
    void await_suspend(coro::coroutine_handle<> h) { early->waiting.push_back(h); }
    // None when it was not asked for or the node gave no answer: the lookup asks itself.
    std::optional<std::optional<chain::AccountInfo>> await_resume() {
      if (!early || !early->answered) return std::nullopt;
      return early->account;
    }
  };
  // The metadata account of `mint` as AskMetadata got it, once it is there.
  AccountAwaiter TakeAccount(const std::string& mint) const;

 private:
  core::WorkerPool& _workers;
  std::map<std::string, std::shared_ptr<Entry>> _entries;
  std::vector<std::string> _order;  // the mints in the order started
  std::map<std::string, std::shared_ptr<Early>> _early;
};

}  // namespace vantry
