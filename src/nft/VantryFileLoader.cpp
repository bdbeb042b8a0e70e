/*
 * Fetches images and JSON documents over HTTP and reads and writes their local copies. Downloads
 * go through one retrying fetch, after which the body is decoded according to the requested type.
 * Local files take a separate path: storage bytes are decoded directly, and saving writes a form
 * that the local decoder reads back. The templates are defined here, so other sources can use only
 * the types instantiated at the end.
 */
#include "nft/VantryFileLoader.h"

#include "core/AtomicFile.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/RetryWait.h"
#include "engine/ImageCodec.h"
#include "engine/Texture.h"
#include "nft/GatewayAddress.h"
#include "nft/NftJsonCodec.h"

namespace vantry {

using core::Log;

namespace {
// The body is reinterpreted as bytes without a copy. Undecodable data is logged and gives none.
std::optional<Image> DecodeOrNone(const std::string& body, const std::string& url) {
  auto decoded =
      engine::ImageCodec::Decode(core::ByteView(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()),
                                 VantryFileLoader::VectorImageSize);
  if (!decoded) {
    Log::Info("Image at " + url + " could not be decoded: " + decoded.Error());
    return std::nullopt;
  }
  return decoded.Value();
}

// Has no general body: a type without a specialisation below compiles as a call but cannot be
// linked.
template <class T>
std::optional<T> Decode(std::string_view text);
template <>
std::optional<NftJson> Decode<NftJson>(std::string_view text) {
  return NftJsonCodec::DocumentFromText(text);
}
template <>
std::optional<VantryNft> Decode<VantryNft>(std::string_view text) {
  return NftJsonCodec::FromCacheText(text);
}
}  // namespace

// Repeats a request only for status 429 or 503; any other outcome, errors included, goes straight
// back for the caller to judge. Two limits end the repeats, the number of retries and the total
// time waited, and the last response is then returned as it is. The first request is attempt 0, so
// a MaxRetries of 3 would allow four requests.
core::Task<core::HttpResponse> VantryFileLoader::FetchBytes(std::string url) {
  core::HttpRequest request;
  request.url = GatewayAddress::Resolve(url);
  request.timeoutSeconds = TimeoutSeconds;
  request.maxResponseBytes = MaxBytes;
  core::HttpClient& http = core::HttpClient::Default();
  double waited = 0;
  for (int attempt = 0;; ++attempt) {
    auto sending = http.Send(request);
    core::HttpResponse response = co_await sending;
    if (response.status != 429 && response.status != 503) co_return response;
    if (attempt >= MaxRetries) co_return response;
    // A view into this response's headers, valid only while the response lives; it is used up
    // before the next pass replaces it. It stays empty when the header is absent.
    std::string_view retryAfter;
    for (const auto& [name, value] : response.headers)
      if (name == "retry-after") retryAfter = value;
    const double wait = core::RetryWait(retryAfter, attempt, FirstRetrySeconds);
    // Tested before pausing, so the waits together do not exceed the limit. With 6 seconds waited
    // and a limit of 10, a further wait of 5 gives up at once.
    if (waited + wait > MaxRetrySeconds) co_return response;
    waited += wait;
    Log::Info("HTTP " + std::to_string(response.status) + " from " + url + "; asking again in " +
              std::to_string(static_cast<int>(wait * 1000)) + " ms");
    auto pause = http.Loop().Delay(wait);
    co_await pause;
  }
}

// Matches lower-case "gif" anywhere in the address, not just as an ending, so a query like ext=gif
// counts too.
bool VantryFileLoader::IsGifUrl(const std::string& url) { return url.find("gif") != std::string::npos; }

// Only a missing response stops here. An error status with a body still goes to the decoder, and a
// body that is no image ends as none there.
core::Task<std::optional<Image>> VantryFileLoader::LoadTexture(std::string filePath) {
  core::HttpResponse response = co_await FetchBytes(filePath);
  if (!response.Arrived()) {
    Log::Info(response.error);
    co_return std::nullopt;
  }
  co_return DecodeOrNone(response.body, filePath);
}

core::Task<std::optional<Image>> VantryFileLoader::LoadGif(std::string filePath) {
  core::HttpResponse response = co_await FetchBytes(filePath);
  if (!response.Arrived()) {
    Log::Info(response.error);
    co_return std::nullopt;
  }
  co_return GetTextureFromGifByteStream(
      core::ByteView(reinterpret_cast<const std::uint8_t*>(response.body.data()), response.body.size()));
}

// Animations are reduced to their first frame. Comments the decoder reports go to the log.
std::optional<Image> VantryFileLoader::GetTextureFromGifByteStream(core::ByteView bytes) {
  auto frame = engine::ImageCodec::DecodeGifFirstFrame(bytes, [](const std::string& comment) { Log::Info(comment); });
  if (!frame) return std::nullopt;
  return frame.Value();
}

template <class T>
core::Task<VantryFileLoader::Fetched<T>> VantryFileLoader::FetchJson(std::string path) {
  core::HttpResponse response = co_await FetchBytes(path);
  co_return ReadJson<T>(response, path);
}

// Sorts a response into three outcomes. No response is a transient error; a bad status is an
// error, transient for 429 and for 500 upwards but not for 404, for example; a good status gives
// the decoded document.
template <class T>
VantryFileLoader::Fetched<T> VantryFileLoader::ReadJson(const core::HttpResponse& response, const std::string& path) {
  if (!response.Arrived()) return Fetched<T>{core::Fail(response.error), true};
  if (!response.Succeeded()) {
    const bool transient = response.status >= 500 || response.status == 429;
    return Fetched<T>{core::Fail("HTTP " + std::to_string(response.status) + " from " + path), transient};
  }
  // Text that does not decode is a successful result holding none, so callers must check both the
  // result and its content.
  return Fetched<T>{Decode<T>(response.body), false};
}

// Drops the transient mark; a caller that needs it uses FetchJson.
template <class T>
core::Task<core::Result<std::optional<T>>> VantryFileLoader::LoadJson(std::string path) {
  Fetched<T> fetched = co_await FetchJson<T>(std::move(path));
  co_return std::move(fetched.result);
}

// The two kinds fail differently. A failed image load returns a successful result holding none,
// with the reason only in the log, while a failed document fetch returns an error with its text.
template <class T>
core::Task<core::Result<std::optional<T>>> VantryFileLoader::LoadFile(std::string path, std::string /*optionalName*/) {
  if constexpr (std::is_same_v<T, Image>) {
    if (IsGifUrl(path)) co_return co_await LoadGif(std::move(path));
    co_return co_await LoadTexture(std::move(path));
  } else {
    co_return co_await LoadJson<T>(std::move(path));
  }
}

// A missing file and an undecodable one both give none, so the caller cannot tell them apart.
template <class T>
std::optional<T> VantryFileLoader::LoadFileFromLocalPath(const core::Storage& storage, const std::string& path) {
  auto bytes = storage.Read(path);
  if (!bytes) return std::nullopt;
  return DecodeLocal<T>(*bytes);
}

template <class T>
std::optional<T> VantryFileLoader::DecodeLocal(std::string_view bytes) {
  if constexpr (std::is_same_v<T, Image>) {
    auto decoded =
        engine::ImageCodec::Decode(core::ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!decoded) return std::nullopt;
    return decoded.Value();
  } else {
    return Decode<T>(bytes);
  }
}

// Images are stored as PNG whatever format they came in, and a null image is refused before
// encoding. Other types are stored as the cache text that DecodeLocal reads back.
template <class T>
core::Status VantryFileLoader::SaveToPersistenDataPath(core::Storage& storage, const std::string& path, const T& data) {
  if constexpr (std::is_same_v<T, Image>) {
    if (!data) return core::Fail("no image to save");
    auto png = engine::ImageCodec::EncodePng(*data);
    if (!png) return core::Fail(png.Error());
    return storage.WriteAtomically(path, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()),
                                   core::Storage::Access::Shared, core::Durability::Replaceable);
  } else {
    return storage.WriteAtomically(path, NftJsonCodec::ToCacheText(data), core::Storage::Access::Shared,
                                   core::Durability::Replaceable);
  }
}

// The kinds of file the game loads.
template core::Task<core::Result<std::optional<Image>>> VantryFileLoader::LoadFile<Image>(std::string, std::string);
template core::Task<core::Result<std::optional<NftJson>>> VantryFileLoader::LoadFile<NftJson>(std::string, std::string);
template core::Task<core::Result<std::optional<NftJson>>> VantryFileLoader::LoadJson<NftJson>(std::string);
template core::Task<VantryFileLoader::Fetched<NftJson>> VantryFileLoader::FetchJson<NftJson>(std::string);
template VantryFileLoader::Fetched<NftJson> VantryFileLoader::ReadJson<NftJson>(const core::HttpResponse&,
                                                                                const std::string&);
template std::optional<Image> VantryFileLoader::LoadFileFromLocalPath<Image>(const core::Storage&, const std::string&);
template std::optional<Image> VantryFileLoader::DecodeLocal<Image>(std::string_view);
// VantryNft is instantiated for local reading and saving only; the downloaded document type is
// NftJson.
template std::optional<VantryNft> VantryFileLoader::DecodeLocal<VantryNft>(std::string_view);
template std::optional<VantryNft> VantryFileLoader::LoadFileFromLocalPath<VantryNft>(const core::Storage&,
                                                                                     const std::string&);
template core::Status VantryFileLoader::SaveToPersistenDataPath<Image>(core::Storage&, const std::string&,
                                                                       const Image&);
template core::Status VantryFileLoader::SaveToPersistenDataPath<VantryNft>(core::Storage&, const std::string&,
                                                                           const VantryNft&);

}  // namespace vantry
