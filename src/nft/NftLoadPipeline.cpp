#include "nft/NftLoadPipeline.h"

#include "chain/KnownAddresses.h"
#include "chain/RpcClient.h"
#include "chain/TokenMetadata.h"
#include "core/MainLoop.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"
#include "engine/ThumbnailMaker.h"
#include "nft/VantryFileLoader.h"

namespace vantry {

using core::LogLevel;

struct NftLoadPipeline::Item {
  std::string mint;
  std::optional<NftMetadata> listed;  // from the listing: no metadata account is read
  std::optional<std::size_t> sameAs;  // an earlier item of the same mint: it gets that one's outcome
  bool done = false;
  std::optional<VantryNft> nft;
  Ignore ignore = Ignore::No;
  bool failed = false;  // its metadata account could not be read
  std::string reason;   // why it failed or could not be parsed
  LogLines logs;        // written when it is delivered
};

// ---- metadata accounts, gathered into getMultipleAccounts calls -------------------------------------------

// Lookups ask for one account each; asks are queued and sent as one call when 100 are waiting or when the
// main thread next drains its dispatcher (so the asks of one burst of lookups go out together), or at once
// when a burst marked as such ends. While held (cache reads still running, whose misses will ask too) only
// full calls go out.
class NftLoadPipeline::AccountBatch {
 public:
  struct Answer {
    std::string error;  // empty when the node answered
    std::optional<chain::AccountInfo> account;
  };
  struct Awaiter {
    AccountBatch& batch;
    chain::PublicKey key;
    Answer answer;
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> h) { batch.Queue(this, h); }
    Answer await_resume() { return std::move(answer); }
  };

  explicit AccountBatch(chain::RpcClient& rpc) : _rpc(rpc) {}
  Awaiter Get(chain::PublicKey key) { return Awaiter{*this, key, {}}; }
  void Hold(bool held) {
    _held = held;
    if (!held && !_queue.empty() && !_burst) PostFlush();
  }
  // Between Burst(true) and Burst(false) nothing waits for the dispatcher; the end sends what is queued
  // unless held. Whether a call went out during the burst or at its end.
  bool Burst(bool on) {
    _burst = on;
    if (on) {
      _sentInBurst = false;
    } else if (!_held && !_queue.empty()) {
      Flush();
    }
    return _sentInBurst;
  }

 private:
  struct Waiting {
    Awaiter* awaiter;
    coro::coroutine_handle<> handle;
  };

  void Queue(Awaiter* awaiter, coro::coroutine_handle<> handle) {
    _queue.push_back({awaiter, handle});
    if (_queue.size() >= MaxKeysPerCall)
      Flush();
    else if (_queue.size() == 1 && !_held && !_burst)
      PostFlush();
  }

  void PostFlush() {
    std::weak_ptr<int> life = _life;
    core::MainLoop::Main().GetDispatcher().Post([this, life] {
      if (!life.expired()) Flush();
    });
  }

  void Flush() {
    if (_queue.empty()) return;
    std::vector<Waiting> batch = std::move(_queue);
    _queue.clear();
    _sentInBurst = true;
    core::StartDetached(Send(_rpc, std::move(batch)));
  }

  // Static: the batch object may be gone once the last lookup it resumes has ended the run.
  static core::Task<void> Send(chain::RpcClient& rpc, std::vector<Waiting> batch) {
    std::vector<chain::PublicKey> keys;
    keys.reserve(batch.size());
    for (auto& w : batch) keys.push_back(w.awaiter->key);
    auto response = co_await rpc.GetMultipleAccounts(keys, chain::Commitment::Finalized);
    std::string error;
    if (!response)
      error = response.reason;
    else if (response.result->value.size() != keys.size())
      error = "the node answered " + std::to_string(response.result->value.size()) + " accounts for " +
              std::to_string(keys.size()) + " keys";
    for (std::size_t i = 0; i < batch.size(); ++i) {
      batch[i].awaiter->answer.error = error;
      if (error.empty()) batch[i].awaiter->answer.account = std::move(response.result->value[i]);
    }
    for (auto& w : batch) {
      coro::coroutine_handle<> h = w.handle;
      h.resume();
    }
  }

  chain::RpcClient& _rpc;
  std::vector<Waiting> _queue;
  bool _held = false;
  bool _burst = false;
  bool _sentInBurst = false;
  std::shared_ptr<int> _life = std::make_shared<int>(0);  // a posted flush checks the batch still exists
};

// ---- the run ----------------------------------------------------------------------------------------------

NftLoadPipeline::NftLoadPipeline(chain::RpcClient& rpc, core::WorkerPool& workers, bool tryUseLocalContent,
                                 int imageSize, NftCachePrefetch* readAhead)
    : _rpc(rpc),
      _workers(workers),
      _ownCache(readAhead ? nullptr : std::make_unique<NftCachePrefetch>(workers)),
      _cache(readAhead ? *readAhead : *_ownCache),
      _tryUseLocalContent(tryUseLocalContent),
      _imageSize(imageSize),
      _batch(std::make_unique<AccountBatch>(rpc)) {}

NftLoadPipeline::~NftLoadPipeline() = default;

const std::string& NftLoadPipeline::FailedMint() const { return _items[_failedAt].mint; }

namespace {
struct AllEnded {
  std::size_t& running;
  coro::coroutine_handle<>& waiting;
  bool await_ready() const noexcept { return running == 0; }
  void await_suspend(coro::coroutine_handle<> h) { waiting = h; }
  void await_resume() const noexcept {}
};
}  // namespace

core::Task<core::Status> NftLoadPipeline::Run(std::vector<std::string> mints, Deliver deliver,
                                              std::vector<std::optional<NftMetadata>> listed) {
  _deliver = std::move(deliver);
  for (auto& m : VantryNft::GetIgnoreTokenList().TokenList) _ignored.insert(m);
  _items.resize(mints.size());
  for (std::size_t i = 0; i < mints.size(); ++i) {
    _items[i].mint = std::move(mints[i]);
    if (i < listed.size()) _items[i].listed = std::move(listed[i]);
    for (std::size_t j = 0; j < i && !_items[i].sameAs; ++j)
      if (_items[j].mint == _items[i].mint && !_items[j].sameAs) _items[i].sameAs = j;
  }
  _running = _items.size();
  // Each lookup runs up to its first wait here; the metadata asks of all of them gather in the batch, which
  // goes out when they all have started. What is ready by then (cache answers) is delivered from the next
  // turn of the loop on, once that call is on the wire, so its round trip and the delivery overlap.
  _starting = true;
  _batch->Burst(true);
  for (std::size_t i = 0; i < _items.size(); ++i) core::StartDetached(Look(i));
  _starting = false;
  if (_batch->Burst(false)) {
    std::weak_ptr<int> life = _life;
    core::MainLoop::Main().GetDispatcher().Post([this, life] {
      if (!life.expired()) DeliverReady();
    });
  } else {
    DeliverReady();
  }
  AllEnded ended{_running, _waiting};
  co_await ended;
  if (!_failure.empty()) co_return core::Fail(_failure);
  co_return core::Success();
}

core::Task<void> NftLoadPipeline::Look(std::size_t index) {
  Item& item = _items[index];  // _items is not resized while lookups run
  auto abandoned = [&] { return !_failure.empty() && index > _failedAt; };
  if (item.sameAs || _ignored.count(item.mint)) {
    Finished(index);
    co_return;
  }
  auto key = chain::PublicKey::FromBase58(item.mint);
  if (!key) {
    item.logs.emplace_back(LogLevel::Warning, "Token mint is not a public key, skipped: " + item.mint.substr(0, 64));
    Finished(index);
    co_return;
  }
  if (_tryUseLocalContent) {
    // Read now unless read ahead; decoded on a worker either way.
    const std::vector<std::string> mine{item.mint};
    _cache.Start(mine);
    if (_reading++ == 0) _batch->Hold(true);
    auto taking = _cache.Take(item.mint);
    auto cached = co_await taking;
    // The last cache read lets the batch go out (after this lookup has asked, if it asks).
    if (--_reading == 0) _batch->Hold(false);
    if (cached) {
      item.nft = std::move(cached);
      Finished(index);
      co_return;
    }
  }
  if (item.listed) {
    auto loading = LoadDocument(item, std::move(*item.listed), std::nullopt);
    Keep(item, co_await loading);
    Finished(index);
    co_return;
  }
  auto address = chain::MetadataAddress(*key);
  if (!address || abandoned()) {
    Finished(index);
    co_return;
  }
  auto early = _cache.TakeAccount(item.mint);
  std::optional<std::optional<chain::AccountInfo>> asked = co_await early;
  AccountBatch::Answer answer;
  if (asked)
    answer.account = std::move(*asked);
  else
    answer = co_await _batch->Get(address->address);
  if (!answer.error.empty()) {
    item.failed = true;
    item.reason = answer.error;
    if (_failure.empty() || index < _failedAt) _failure = answer.error, _failedAt = index;
    Finished(index);
    co_return;
  }
  const auto& account = answer.account;
  if (!account || account->data.empty() || account->data.front().empty()) {
    item.ignore = Ignore::NotAnNft;
    Finished(index);
    co_return;
  }
  if (abandoned()) {
    Finished(index);
    co_return;
  }
  Keep(item, co_await LoadFromAccount(item, *account));
  Finished(index);
}

void NftLoadPipeline::Keep(Item& item, core::Result<VantryNft> loaded) {
  if (loaded) {
    item.nft = std::move(loaded).Value();
  } else {
    item.ignore = Ignore::Unparsable;
    item.reason = loaded.Error();
  }
}

core::Task<core::Result<VantryNft>> NftLoadPipeline::LoadFromAccount(Item& item, const chain::AccountInfo& account) {
  auto parsed = chain::TokenMetadata::ParseBase64(account.data.front());
  if (!parsed) co_return core::Fail(parsed.Error());
  // Named first: g++ 12 miscompiles temporaries holding strings inside a co_await.
  auto loading = LoadDocument(item, VantryNft::MetadataFromChain(parsed.Value()), account);
  co_return co_await loading;
}

core::Task<core::Result<VantryNft>> NftLoadPipeline::LoadDocument(Item& item, NftMetadata metadata,
                                                                  std::optional<chain::AccountInfo> account) {
  auto downloading = Download(metadata.data.url);
  const core::HttpResponse answer = co_await downloading;
  auto fetched = VantryFileLoader::ReadJson<NftJson>(answer, metadata.data.url);
  if (!fetched.result) {
    // A document that cannot be had (no answer, an HTTP error, an address that cannot be fetched) does not
    // make the token less of an NFT: it comes from its metadata alone and nothing is cached, so the next
    // load asks again. Only a missing metadata account or a token that is not an NFT is ignored.
    item.logs.emplace_back(LogLevel::Warning, "The document of " + item.mint + " could not be read" +
                                                  (fetched.transient ? " now" : "") + " (" + fetched.result.Error() +
                                                  "); it is asked for again on the next load");
    VantryNft nft(std::move(metadata));
    nft.AccountInfo = account;
    co_return nft;
  }
  const auto& document = fetched.result;
  if (document.Value()) {
    metadata.data.json = *document.Value();
    const std::string url = metadata.data.json->image;
    auto downloadingPicture = Download(url);
    core::HttpResponse picture = co_await downloadingPicture;
    if (!picture.Arrived()) {
      item.logs.emplace_back(LogLevel::Info, picture.error);
    } else {
      // Decoded, shrunk to the thumbnail size and encoded as PNG off the main thread. A GIF that does not
      // decode yields none quietly, as LoadGif does; any other picture says why.
      const bool asGif = VantryFileLoader::IsGifUrl(url);
      engine::ThumbnailMaker::Request request{std::move(picture.body), asGif, VantryFileLoader::VectorImageSize,
                                              _imageSize};
      auto making = engine::ThumbnailMaker::MakeInBackground(_workers, std::move(request));
      engine::ThumbnailMaker::Thumbnail thumb = co_await making;
      for (auto& comment : thumb.comments) item.logs.emplace_back(LogLevel::Info, std::move(comment));
      if (!thumb.image && !asGif)
        item.logs.emplace_back(LogLevel::Info, "Image at " + url + " could not be decoded: " + thumb.decodeError);
      if (!thumb.encodeError.empty()) co_return core::Fail(thumb.encodeError);
      if (thumb.image) {
        auto saved = engine::Application::DataFiles().WriteAtomically(
            *VantryNft::CacheFile(item.mint, ".png"),
            std::string_view(reinterpret_cast<const char*>(thumb.png.data()), thumb.png.size()),
            core::Storage::Access::Shared, core::Durability::Replaceable);
        if (!saved) co_return core::Fail(saved.Error());
        metadata.nftImage = NftImage{"", "", url, thumb.image};
      }
    }
  }
  VantryNft nft(std::move(metadata));
  nft.AccountInfo = account;
  if (auto saved = VantryFileLoader::SaveToPersistenDataPath<VantryNft>(engine::Application::DataFiles(),
                                                                        *VantryNft::CacheFile(item.mint, ".json"), nft);
      !saved)
    co_return core::Fail(saved.Error());
  co_return nft;
}

core::Task<core::HttpResponse> NftLoadPipeline::Download(std::string url) {
  auto early = _cache.TakeFile(url);
  std::optional<core::HttpResponse> ahead = co_await early;
  if (ahead) co_return std::move(*ahead);
  auto fetching = VantryFileLoader::FetchBytes(std::move(url));
  co_return co_await fetching;
}

void NftLoadPipeline::Finished(std::size_t index) {
  _items[index].done = true;
  DeliverReady();
  if (--_running == 0 && _waiting) {
    coro::coroutine_handle<> h = std::exchange(_waiting, {});
    h.resume();
  }
}

void NftLoadPipeline::DeliverReady() {
  if (_starting) return;  // Run delivers once every lookup has started
  while (_next < _items.size() && _items[_next].done) {
    Item& item = _items[_next];
    if (item.failed) {
      _next = _items.size();  // nothing after it is delivered
      return;
    }
    if (item.sameAs) {
      // The earlier one was delivered first: its record again, or none when it is not an NFT.
      const Item& first = _items[*item.sameAs];
      item.nft = first.nft;
    }
    for (auto& [level, text] : item.logs) core::Log::Write(level, text);
    if (item.ignore != Ignore::No) {
      VantryNft::AddToIgnoredTokenListAndSave(item.mint);
      core::Log::Warning(item.ignore == Ignore::NotAnNft
                             ? std::string("Token seems to not be an NFT -> Added to ignore list")
                             : "Nft data could not be parsed: " + item.reason + " -> Added to ignore list");
    }
    const std::size_t index = _next++;
    _deliver(index, item.nft);  // a copy: a later lookup of the same mint takes this record too
  }
}

}  // namespace vantry
