/*
 * Finds an NFT by its mint, either from a pair of cache files or through a load pipeline, and
 * keeps the list of mints to ignore. A full lookup hands one mint to NftLoadPipeline and collects
 * the single answer. A local lookup derives both file names from the mint, reads the bytes and
 * decodes them into one record. The ignore list lives as JSON text in the preferences and is
 * parsed afresh on each use, so nothing here holds a copy that could go stale.
 */
#include "nft/VantryNft.h"

#include <nlohmann/json.hpp>

#include "chain/TokenMetadata.h"
#include "core/Log.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"
#include "engine/ImageCodec.h"
#include "engine/PreferenceStore.h"
#include "engine/Texture.h"
#include "nft/NftLoadPipeline.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

namespace vantry {

using core::Log;

namespace {

constexpr const char* IgnoreKey = "IgnoredTokenList";

// Falls back to 75, the same number as VantryFileLoader::VectorImageSize, when no NftService
// resolves.
int ImageSize() {
  auto service = ServiceFactory::Instance().Resolve<NftService>();
  return service ? service->NftImageSize : 75;
}

}  // namespace

std::optional<std::string> VantryNft::CacheFile(const std::string& mint, const char* extension) {
  // Cache files are named after the mint, which comes from the node: only a real key (base58 letters and
  // digits, 32 bytes) may become a file name, so it can never reach outside the data folder.
  if (!chain::PublicKey::FromBase58(mint)) return std::nullopt;
  // The extension is appended as it stands, so it must bring its own dot.
  return mint + extension;
}

// Keys become base58 text here; `data.json` and `nftImage` stay unset until the document and image
// are loaded.
NftMetadata VantryNft::MetadataFromChain(const chain::TokenMetadata& parsed) {
  NftMetadata m;
  m.authority = parsed.updateAuthority.ToBase58();
  m.mint = parsed.mint.ToBase58();
  m.data.name = parsed.name;
  m.data.symbol = parsed.symbol;
  m.data.url = parsed.uri;
  m.data.seller_fee_basis_points = parsed.sellerFeeBasisPoints;
  for (auto& c : parsed.creators) m.data.creators.push_back(NftCreator{c.address.ToBase58(), c.verified, c.share});
  return m;
}

core::Task<core::Result<std::optional<VantryNft>>> VantryNft::TryGetNftData(std::string mint,
                                                                            chain::RpcClient& connection,
                                                                            bool tryUseLocalContent) {
  // Bypassing the cache (false) also clears the ignore list (true), and the reverse.
  return TryGetNftData(std::move(mint), connection, tryUseLocalContent, !tryUseLocalContent);
}

// `mint` is taken by value and so survives suspension, but `connection` is a reference that must
// outlive the task.
core::Task<core::Result<std::optional<VantryNft>>> VantryNft::TryGetNftData(std::string mint,
                                                                            chain::RpcClient& connection,
                                                                            bool tryUseLocalContent,
                                                                            bool clearIgnoreList) {
  // Cleared before the pipeline runs, so a mint put on the list during this run stays there.
  if (clearIgnoreList) engine::Application::Preferences().DeleteKey(IgnoreKey);
  // The one-mint case of the load pipeline, so both keep the same rules.
  NftLoadPipeline pipeline(connection, core::WorkerPool::Default(), tryUseLocalContent, ImageSize());
  // Stays empty without an error when the pipeline delivers no NFT; the callback writes to it by
  // reference, which holds because it lives in the coroutine's frame across the await.
  std::optional<VantryNft> found;
  std::vector<std::string> mints{std::move(mint)};
  NftLoadPipeline::Deliver keep = [&found](std::size_t, std::optional<VantryNft> nft) { found = std::move(nft); };
  auto ran = co_await pipeline.Run(std::move(mints), std::move(keep));
  if (!ran) co_return core::Fail(ran.Error());
  co_return found;
}

std::optional<VantryNft> VantryNft::TryLoadNftFromLocal(const std::string& mint) {
  auto json = CacheFile(mint, ".json");
  auto png = CacheFile(mint, ".png");
  if (!json || !png) return std::nullopt;
  auto& files = engine::Application::DataFiles();
  auto jsonBytes = files.Read(*json);
  // The image is read only when the record was there; one file without the other counts as a miss.
  auto pngBytes = jsonBytes ? files.Read(*png) : std::nullopt;
  if (!pngBytes) return std::nullopt;
  return FromCacheBytes(*jsonBytes, *pngBytes);
}

std::optional<VantryNft> VantryNft::FromCacheBytes(std::string_view json, std::string_view png) {
  auto nft = VantryFileLoader::DecodeLocal<VantryNft>(json);
  if (!nft) return std::nullopt;
  auto image = VantryFileLoader::DecodeLocal<Image>(png);
  if (!image) return std::nullopt;
  // The cached record never contains the image, so it is attached here from the second file.
  nft->MetaplexData.nftImage = NftImage{"", "", "", *image};
  return nft;
}

IgnoreTokenList VantryNft::GetIgnoreTokenList() {
  auto& prefs = engine::Application::Preferences();
  // Even a plain read stores an empty list when the key is absent.
  if (!prefs.HasKey(IgnoreKey)) prefs.SetString(IgnoreKey, R"({"TokenList":[]})");
  IgnoreTokenList list;
  // With exceptions turned off, broken text parses to a discarded value, which is no object and so
  // gives an empty list.
  auto json = nlohmann::json::parse(prefs.GetString(IgnoreKey), nullptr, false);
  // Entries that are not strings are skipped: {"TokenList":["A",5,"B"]} yields A and B.
  if (json.is_object() && json.contains("TokenList") && json["TokenList"].is_array())
    for (auto& m : json["TokenList"])
      if (m.is_string()) list.TokenList.push_back(m.get<std::string>());
  return list;
}

bool VantryNft::IsTokenMintIgnored(const std::string& mint) {
  auto list = GetIgnoreTokenList();
  return std::find(list.TokenList.begin(), list.TokenList.end(), mint) != list.TokenList.end();
}

void VantryNft::AddToIgnoredTokenListAndSave(const std::string& mint) {
  ServiceFactory::Instance().Resolve<MessageRouter>()->RaiseMessage(
      ShowBlimpMessage("Added " + mint + " to ignore list."));
  // The whole list is read, extended and written back, so stored text that did not parse is
  // replaced by a list holding just this mint.
  auto list = GetIgnoreTokenList();
  list.TokenList.push_back(mint);
  nlohmann::json json{{"TokenList", list.TokenList}};
  auto& prefs = engine::Application::Preferences();
  // The replace handler swaps invalid UTF-8 for a substitute character; the default one would make
  // dump throw.
  prefs.SetString(IgnoreKey, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (auto saved = prefs.Save(); !saved) Log::Warning("Preferences could not be saved: " + saved.Error());
}

std::shared_ptr<engine::Texture> VantryNft::Resize(const engine::Texture& texture2D, int targetX, int targetY) {
  return engine::ImageCodec::Resize(texture2D, targetX, targetY);
}

}  // namespace vantry
