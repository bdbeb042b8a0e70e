#pragma once
// NftCachePrefetch: the read-ahead of an NFT load's cache files, metadata accounts and the documents and
// images those accounts name, so that they are under way while the node lists the wallet; NftLoadPipeline.h
// says how its lookups take them. A warm load starts it with the mints of the owner's last load
// (NftCacheIndex); the pipeline starts the rest itself. Decodes, calls and downloads still running when the
// object goes end on their own. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "chain/AccountInfo.h"
#include "core/Coroutine.h"
#include "core/HttpTypes.h"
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
  // Asks in one getMultipleAccounts call for the metadata accounts of those of `mints` whose cache files are
  // not both there (at most 100, in that order), leaving out those in `skip` and those asked for before.
  // Only the files' presence is looked at, so that the call can go out before Start reads them. As the accounts
  // arrive, the documents they name are downloaded, and as each document arrives, the image it names, for
  // TakeFile: an NFT that never caches (a document that is not there, an image that does not decode) then
  // costs no round trip after the listing. @warning `rpc` must outlive the call.
  void AskMetadata(chain::RpcClient& rpc, const std::vector<std::string>& mints, const std::set<std::string>& skip);

 private:
  struct Entry {
    bool done = false;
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
  // A download started ahead: the response once `done`.
  struct File {
    bool done = false;
    core::HttpResponse response;
    coro::coroutine_handle<> waiting;
  };
  using Files = std::map<std::string, std::shared_ptr<File>>;  // by address as the metadata or document names it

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
  struct FileAwaiter {
    std::shared_ptr<File> file;
    bool await_ready() const noexcept { return !file || file->done; }
    void await_suspend(coro::coroutine_handle<> h) { file->waiting = h; }
    // None when nothing was downloaded ahead from `url`, or it was taken before: the lookup downloads it.
    std::optional<core::HttpResponse> await_resume() {
      if (!file) return std::nullopt;
      return std::move(file->response);
    }
  };
  // The answer from `url` (a document or image address) downloaded ahead, once it is there; taken once.
  FileAwaiter TakeFile(const std::string& url);

 private:
  core::WorkerPool& _workers;
  std::map<std::string, std::shared_ptr<Entry>> _entries;
  std::map<std::string, std::shared_ptr<Early>> _early;
  std::shared_ptr<Files> _files = std::make_shared<Files>();  // shared with the downloads, which may outlive it
};

}  // namespace vantry
