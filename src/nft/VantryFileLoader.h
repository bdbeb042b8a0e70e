#pragma once
// VantryFileLoader: fetches an NFT's off-chain document and image over HTTP(S), decodes GIF first frames,
// and reads and writes the cached copies in the persistent data folder. Stateless; main thread only.
//
// Kinds of file (the T of the operations): Image (an engine texture), NftJson (the off-chain document,
// keys matched without regard to case) and VantryNft (the cache file's record).
//
// Outcomes of a download: an image download fails only on a connection error (logged at info level) and
// then yields none; an HTTP error status is an answer whose body is decoded like any other (and so usually
// yields none). A document download fails (an error value) on an HTTP error status or a network failure,
// and yields none when the body is not a JSON object. A failure is transient when it may pass on its own:
// no answer (connection error, timeout) or HTTP 5xx or 429; a 4xx other than 429 is not.
//
// Addresses go through GatewayAddress first, so ipfs:// and ar:// are fetched from their gateways.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/HttpTypes.h"
#include "core/Log.h"
#include "core/Result.h"
#include "core/Storage.h"
#include "core/Task.h"

namespace vantry {

namespace engine {
class Texture;
}

using Image = std::shared_ptr<engine::Texture>;
// Log lines kept to be written later, on the main thread, in order.
using LogLines = std::vector<std::pair<core::LogLevel, std::string>>;

class VantryFileLoader {
 public:
  // A document download: its result as LoadJson gives it, and whether a failure is transient.
  template <class T>
  struct Fetched {
    core::Result<std::optional<T>> result;
    bool transient = false;
  };

  // Limits for files from the open web (anyone who mints an NFT chooses these addresses): an answer that
  // takes longer or is larger fails like a connection error. Settings.
  static inline double TimeoutSeconds = 10;
  static inline std::size_t MaxBytes = 32u << 20;
  // A server that answers HTTP 429 or 503 is asked again, after its Retry-After seconds or else a jittered
  // back-off from FirstRetrySeconds doubling, at most MaxRetries times and while the waits stay within
  // MaxRetrySeconds in all; then the last answer counts (a transient failure). The settings "rpc-retries"
  // and "rpc-retry-seconds" bound these as they bound the node's.
  static inline int MaxRetries = 4;
  static inline double MaxRetrySeconds = 15;
  static inline double FirstRetrySeconds = 0.5;
  // The box (pixels) a vector image is rasterised into: the thumbnail size, so it is drawn once, sharp.
  static inline int VectorImageSize = 75;

  // The file at URL `path` as a T. An Image whose URL contains "gif" anywhere (case-sensitive) is read as
  // a GIF. `optionalName` is ignored.
  template <class T>
  static core::Task<core::Result<std::optional<T>>> LoadFile(std::string path, std::string optionalName = {});
  static core::Task<std::optional<Image>> LoadTexture(std::string filePath);
  static core::Task<std::optional<Image>> LoadGif(std::string filePath);
  static std::optional<Image> GetTextureFromGifByteStream(core::ByteView bytes);
  template <class T>
  static core::Task<core::Result<std::optional<T>>> LoadJson(std::string path);
  template <class T>
  static core::Task<Fetched<T>> FetchJson(std::string path);
  // What FetchJson makes of `response`, the answer from `path` (for a download made elsewhere).
  template <class T>
  static Fetched<T> ReadJson(const core::HttpResponse& response, const std::string& path);
  // The pieces of LoadFile<Image>, for loaders that decode elsewhere: the bytes at `url` (through its
  // gateway) with the limits above (a response with `error` set when none arrived); and whether the image
  // at `url` is read as a GIF (its comments logged, nothing said when it does not decode).
  static core::Task<core::HttpResponse> FetchBytes(std::string url);
  static bool IsGifUrl(const std::string& url);
  // The local file as a T; none when it is missing or does not decode.
  template <class T>
  static std::optional<T> LoadFileFromLocalPath(const core::Storage& storage, const std::string& path);
  // The bytes of a local file as a T; none when they do not decode. Any thread.
  template <class T>
  static std::optional<T> DecodeLocal(std::string_view bytes);
  // Writes `data` to `path` of `storage` (PNG for images), replacing a file that is there atomically but
  // without waiting for the disk: a cache file lost in a crash is fetched again.
  template <class T>
  static core::Status SaveToPersistenDataPath(core::Storage& storage, const std::string& path, const T& data);
};

}  // namespace vantry
