#include "nft/NftCachePrefetch.h"

#include <functional>
#include <utility>

#include "core/Storage.h"
#include "core/Task.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"

namespace vantry {

namespace {

using Decoded = std::optional<VantryNft>;

// Static and detached: it owns its share of the entry, so it may outlive the prefetch.
template <class Entry>
core::Task<void> Decode(core::WorkerPool& workers, std::shared_ptr<Entry> entry, std::function<Decoded()> job) {
  Decoded nft = co_await workers.Run(std::move(job));
  entry->nft = std::move(nft);
  entry->done = true;
  if (entry->waiting) std::exchange(entry->waiting, {}).resume();
}

}  // namespace

NftCachePrefetch::NftCachePrefetch(core::WorkerPool& workers) : _workers(workers) {}

NftCachePrefetch::~NftCachePrefetch() = default;

void NftCachePrefetch::Start(const std::vector<std::string>& mints) {
  auto& files = engine::Application::DataFiles();
  for (const std::string& mint : mints) {
    if (Has(mint)) continue;
    auto entry = std::make_shared<Entry>();
    _entries.emplace(mint, entry);
    const auto jsonFile = VantryNft::CacheFile(mint, ".json"), pngFile = VantryNft::CacheFile(mint, ".png");
    auto json = jsonFile ? files.Read(*jsonFile) : std::nullopt;
    auto png = json ? files.Read(*pngFile) : std::nullopt;
    if (!png) {
      entry->done = true;  // nothing to decode: a miss
      continue;
    }
    std::function<Decoded()> job = [json = std::move(*json), png = std::move(*png)] {
      return VantryNft::FromCacheBytes(json, png);
    };
    core::StartDetached(Decode(_workers, entry, std::move(job)));
  }
}

NftCachePrefetch::Awaiter NftCachePrefetch::Take(const std::string& mint) {
  auto found = _entries.find(mint);
  if (found == _entries.end()) return Awaiter{nullptr};
  return Awaiter{found->second};
}

}  // namespace vantry
