/*
 * Starts the slow parts of an NFT load early and holds their results until they are taken. Start
 * decodes cached files on the worker pool; AskMetadata requests the accounts of uncached mints,
 * whose documents and images are then downloaded. Each piece of work has a shared entry that a
 * detached coroutine fills, marks done and then wakes. The Take methods hand out awaiters on those
 * entries, or an empty awaiter when nothing was started.
 */
#include "nft/NftCachePrefetch.h"

#include <functional>
#include <utility>

#include "chain/KnownAddresses.h"
#include "chain/RpcClient.h"
#include "chain/TokenMetadata.h"
#include "core/Storage.h"
#include "core/Task.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"
#include "nft/VantryFileLoader.h"

namespace vantry {

namespace {

using Decoded = std::optional<VantryNft>;

constexpr std::size_t MaxKeysPerCall = 100;  // the node's limit for getMultipleAccounts

// Static and detached: it owns its share of the entry, so it may outlive the prefetch.
template <class Entry>
core::Task<void> Decode(core::WorkerPool& workers, std::shared_ptr<Entry> entry, std::function<Decoded()> job) {
  Decoded nft = co_await workers.Run(std::move(job));
  // The result is stored before done is set and the waiter resumed, since the resumed code may
  // read it at once.
  entry->nft = std::move(nft);
  entry->done = true;
  // The handle is cleared before resuming, so it cannot be resumed twice.
  if (entry->waiting) std::exchange(entry->waiting, {}).resume();
}

// Static and detached, for the same reason. The download from `url`, once started, is in `files` until taken.
// A document's image is started before the document's taker resumes, so that taker finds it.
template <class Files>
core::Task<void> Download(std::shared_ptr<Files> files, std::string url, bool document) {
  auto file = std::make_shared<typename Files::mapped_type::element_type>();
  // Entered in the map before the first wait, so the download can be found while still running.
  // The local pointer keeps the file alive after a taker erases it from the map.
  files->emplace(url, file);
  auto fetching = VantryFileLoader::FetchBytes(url);
  core::HttpResponse response = co_await fetching;
  if (document) {
    // The document has to be parsed before the response is moved into the file below. Images are
    // started with document false, so the chain ends there.
    auto read = VantryFileLoader::ReadJson<NftJson>(response, url);
    if (read.result && read.result.Value() && !files->count(read.result.Value()->image))
      core::StartDetached(Download(files, read.result.Value()->image, false));
  }
  file->response = std::move(response);
  file->done = true;
  if (file->waiting) std::exchange(file->waiting, {}).resume();
}

// Static and detached, for the same reason.
template <class Early, class Files>
core::Task<void> Ask(chain::RpcClient& rpc, std::vector<chain::PublicKey> keys,
                     std::vector<std::shared_ptr<Early>> early, std::shared_ptr<Files> files) {
  auto response = co_await rpc.GetMultipleAccounts(keys, chain::Commitment::Finalized);
  // Answers are matched to mints by position, so a reply of another length is treated as no answer
  // at all.
  const bool answered = response && response.result->value.size() == keys.size();
  for (std::size_t i = 0; i < early.size(); ++i) {
    // Tells a failed request apart from an answer that the account does not exist; both leave the
    // account empty.
    early[i]->answered = answered;
    if (answered) early[i]->account = std::move(response.result->value[i]);
    early[i]->done = true;
  }
  // The documents the lookups will want, as they would read their addresses.
  for (auto& e : early) {
    if (!e->account || e->account->data.empty() || e->account->data.front().empty()) continue;
    auto parsed = chain::TokenMetadata::ParseBase64(e->account->data.front());
    if (!parsed) continue;
    const std::string url = VantryNft::MetadataFromChain(parsed.Value()).data.url;
    if (!files->count(url)) core::StartDetached(Download(files, url, true));
  }
  // Waiters resume only after the downloads above have been started, so they can find their
  // documents. Taking the list out first lets resumed code touch the entry without disturbing this
  // loop.
  for (auto& e : early)
    for (coro::coroutine_handle<> h : std::exchange(e->waiting, {})) h.resume();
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
    // The image is read only when the document was, so a half-cached NFT becomes a miss.
    auto png = json ? files.Read(*pngFile) : std::nullopt;
    if (!png) {
      entry->done = true;  // nothing to decode: a miss
      continue;
    }
    // The job owns the bytes it decodes and uses nothing of this object, so it can run on a worker
    // after the prefetch is gone.
    std::function<Decoded()> job = [json = std::move(*json), png = std::move(*png)] {
      return VantryNft::FromCacheBytes(json, png);
    };
    core::StartDetached(Decode(_workers, entry, std::move(job)));
  }
}

void NftCachePrefetch::AskMetadata(chain::RpcClient& rpc, const std::vector<std::string>& mints,
                                   const std::set<std::string>& skip) {
  auto& files = engine::Application::DataFiles();
  std::vector<chain::PublicKey> keys;
  std::vector<std::shared_ptr<Early>> early;
  for (const std::string& mint : mints) {
    // Skipped mints do not use up the limit. With 150 uncached mints the first 100 with a
    // derivable address are asked for, and the rest get no entry.
    if (keys.size() == MaxKeysPerCall) break;
    if (skip.count(mint) || _early.count(mint)) continue;
    const auto jsonFile = VantryNft::CacheFile(mint, ".json"), pngFile = VantryNft::CacheFile(mint, ".png");
    if (jsonFile && pngFile && files.Exists(*jsonFile) && files.Exists(*pngFile)) continue;
    auto key = chain::PublicKey::FromBase58(mint);
    if (!key) continue;
    auto address = chain::MetadataAddress(*key);
    if (!address) continue;
    keys.push_back(address->address);
    // Keys and entries are added in step, because Ask pairs them by index.
    early.push_back(_early.emplace(mint, std::make_shared<Early>()).first->second);
  }
  if (!keys.empty()) core::StartDetached(Ask(rpc, std::move(keys), std::move(early), _files));
}

NftCachePrefetch::FileAwaiter NftCachePrefetch::TakeFile(const std::string& url) {
  auto found = _files->find(url);
  if (found == _files->end()) return FileAwaiter{nullptr};
  FileAwaiter taken{found->second};
  // A file can be taken once; a later call for the same address gets an empty awaiter. The awaiter
  // was made first and keeps its share of the entry.
  _files->erase(found);
  return taken;
}

// Unlike a file, the entry stays in the map, and it holds a list of waiters, so several lookups
// can wait for one account.
NftCachePrefetch::AccountAwaiter NftCachePrefetch::TakeAccount(const std::string& mint) const {
  auto found = _early.find(mint);
  if (found == _early.end()) return AccountAwaiter{nullptr};
  return AccountAwaiter{found->second};
}

// A non-empty awaiter may still end without an NFT: a cache miss is an entry that is done and
// holds none.
NftCachePrefetch::Awaiter NftCachePrefetch::Take(const std::string& mint) {
  auto found = _entries.find(mint);
  if (found == _entries.end()) return Awaiter{nullptr};
  return Awaiter{found->second};
}

}  // namespace vantry
