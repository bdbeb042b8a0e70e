#pragma once
// NftLoadPipeline: the lookup of many mints for one NFT load, all at once, with the outcomes a one-at-a-time
// lookup of each mint would have, delivered in the order of the mints.
//
// For each mint: the ignore list, then (when allowed) the disk cache, decoded on a worker; only without a cache
// answer is the metadata address derived (or, for an asset the listing described, such as a compressed NFT,
// its document fetched at once). The metadata accounts of all mints that need them are read with
// getMultipleAccounts, at most 100 keys a call, gathered while the lookups start (or taken from the
// read-ahead when it asked for them already); documents and images are
// fetched in parallel (the HTTP client limits connections per host), or taken from the read-ahead when it
// downloaded them already; images are decoded, shrunk to the thumbnail size and encoded as PNG off the main
// thread (engine::ThumbnailMaker: the worker pool, in the page its image workers) and written to the cache.
// A document that gets no answer, a 5xx or a 429 lists the NFT from its metadata alone, neither cached nor
// ignored.
//
// Delivery is in mint order on the main thread: a mint's ignore-list entry and its notice, its log lines
// and the `deliver` call all happen only once every mint before it has been delivered, so messages, notices
// and the ignore list see the same sequence as a sequential load. A failure to read metadata accounts ends
// the run: the mints from the first one of the failed call on are not delivered, and lookups still running
// stop at their next step. Cache files may be written for mints that are never delivered.
//
// Main thread only. @warning The pipeline, the RPC client and the worker pool must outlive Run's task.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "chain/AccountInfo.h"
#include "chain/PublicKey.h"
#include "core/Coroutine.h"
#include "core/Log.h"
#include "core/Result.h"
#include "core/Task.h"
#include "nft/NftCachePrefetch.h"
#include "nft/VantryFileLoader.h"
#include "nft/VantryNft.h"

namespace vantry {

namespace chain {
class RpcClient;
}
namespace core {
class WorkerPool;
}

class NftLoadPipeline {
 public:
  // Called once per delivered mint, in order: its index in the list given to Run and its record, or none
  // (ignored, not an NFT, not loadable).
  using Deliver = std::function<void(std::size_t index, std::optional<VantryNft> nft)>;

  // `imageSize`: edge of the square thumbnails, pixels. `tryUseLocalContent`: the disk cache may answer.
  // `readAhead`: cache files already being read (it must outlive the pipeline); else the pipeline reads
  // each mint's files when its lookup starts.
  NftLoadPipeline(chain::RpcClient& rpc, core::WorkerPool& workers, bool tryUseLocalContent, int imageSize,
                  NftCachePrefetch* readAhead = nullptr);
  ~NftLoadPipeline();
  NftLoadPipeline(const NftLoadPipeline&) = delete;
  NftLoadPipeline& operator=(const NftLoadPipeline&) = delete;

  // Looks up every mint and delivers them in order. Fails with the node's reason when metadata accounts
  // could not be read; completes once every lookup it started has ended. Once per pipeline.
  // `listed`: per mint (empty or as long as `mints`), metadata the listing already gave, for an asset that
  // has no metadata account (a compressed NFT): its lookup goes from the cache straight to the document.
  core::Task<core::Status> Run(std::vector<std::string> mints, Deliver deliver,
                               std::vector<std::optional<NftMetadata>> listed = {});

  // After a failed Run: the mint at which delivery stopped.
  const std::string& FailedMint() const;

  // Keys per getMultipleAccounts call (the node's limit).
  static constexpr std::size_t MaxKeysPerCall = 100;

 private:
  struct Item;
  class AccountBatch;
  enum class Ignore { No, NotAnNft, Unparsable };

  core::Task<void> Look(std::size_t index);
  core::Task<core::Result<VantryNft>> LoadFromAccount(Item& item, const chain::AccountInfo& account);
  // The document, the image and the cache files of metadata read from the account or the listing.
  core::Task<core::Result<VantryNft>> LoadDocument(Item& item, NftMetadata metadata,
                                                   std::optional<chain::AccountInfo> account);
  // The answer from `url`: the read-ahead's download when it made one, else a download now.
  core::Task<core::HttpResponse> Download(std::string url);
  // An item's record, or why it could not be parsed (it goes on the ignore list).
  void Keep(Item& item, core::Result<VantryNft> loaded);
  void Finished(std::size_t index);
  void DeliverReady();

  chain::RpcClient& _rpc;
  core::WorkerPool& _workers;
  std::unique_ptr<NftCachePrefetch> _ownCache;  // when not given one
  NftCachePrefetch& _cache;
  bool _tryUseLocalContent;
  int _imageSize;
  std::vector<Item> _items;
  std::set<std::string> _ignored;  // the ignore list when the run began
  std::unique_ptr<AccountBatch> _batch;
  Deliver _deliver;
  std::size_t _next = 0;                                  // the next index to deliver
  std::size_t _running = 0;                               // lookups not yet ended
  std::size_t _reading = 0;                               // cache reads not yet ended
  std::string _failure;                                   // why the run ended early; empty while it goes on
  std::size_t _failedAt = 0;                              // the first index not delivered because of it
  bool _starting = false;                                 // Run is starting the lookups: nothing is delivered yet
  std::shared_ptr<int> _life = std::make_shared<int>(0);  // a posted delivery checks the pipeline still exists
  coro::coroutine_handle<> _waiting;                      // Run, waiting for the last lookup
};

}  // namespace vantry
