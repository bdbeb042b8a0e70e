#include "nft/VantryNft.h"

#include <nlohmann/json.hpp>

#include "chain/KnownAddresses.h"
#include "chain/RpcClient.h"
#include "chain/TokenMetadata.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "engine/ImageCodec.h"
#include "engine/PreferenceStore.h"
#include "engine/Texture.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/ServiceFactory.h"

namespace vantry {

using core::Log;

namespace {

constexpr const char* IgnoreKey = "IgnoredTokenList";

// Cache files are named after the mint, which comes from the node: only a real key (base58 letters and
// digits, 32 bytes) may become a file name, so it can never reach outside the data folder.
std::optional<std::string> CacheFile(const std::string& mint, const char* extension) {
  if (!chain::PublicKey::FromBase58(mint)) return std::nullopt;
  return mint + extension;
}

NftMetadata FromChain(const chain::TokenMetadata& parsed) {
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

int ImageSize() {
  auto service = ServiceFactory::Instance().Resolve<NftService>();
  return service ? service->NftImageSize : 75;
}

// Steps after the metadata account was read; any failure is a reason (the caller ignore-lists the mint).
// A document that fails for a moment (no answer, 5xx, 429) is no failure: the NFT comes from its metadata
// alone and nothing is cached, so the next load asks again.
core::Task<core::Result<VantryNft>> LoadFromAccount(const std::string& mint, const chain::AccountInfo& account) {
  auto parsed = chain::TokenMetadata::ParseBase64(account.data.front());
  if (!parsed) co_return core::Fail(parsed.Error());
  NftMetadata metadata = FromChain(parsed.Value());
  auto fetched = co_await VantryFileLoader::FetchJson<NftJson>(metadata.data.url);
  if (!fetched.result && fetched.transient) {
    Log::Warning("The document of " + mint + " could not be read now (" + fetched.result.Error() +
                 "); it is asked for again on the next load");
    VantryNft nft(std::move(metadata));
    nft.AccountInfo = account;
    co_return nft;
  }
  const auto& document = fetched.result;
  if (!document) co_return core::Fail(document.Error());
  if (document.Value()) {
    metadata.data.json = *document.Value();
    auto image = co_await VantryFileLoader::LoadFile<Image>(metadata.data.json->image);
    if (!image) co_return core::Fail(image.Error());
    if (image.Value() && *image.Value()) {
      int size = ImageSize();
      Image small = VantryNft::Resize(**image.Value(), size, size);
      auto png = CacheFile(mint, ".png");
      if (auto saved = VantryFileLoader::SaveToPersistenDataPath<Image>(engine::Application::DataFiles(), *png, small);
          !saved)
        co_return core::Fail(saved.Error());
      metadata.nftImage = NftImage{"", "", metadata.data.json->image, small};
    }
  }
  VantryNft nft(std::move(metadata));
  nft.AccountInfo = account;
  if (auto saved = VantryFileLoader::SaveToPersistenDataPath<VantryNft>(engine::Application::DataFiles(),
                                                                        *CacheFile(mint, ".json"), nft);
      !saved)
    co_return core::Fail(saved.Error());
  co_return nft;
}

}  // namespace

core::Task<core::Result<std::optional<VantryNft>>> VantryNft::TryGetNftData(std::string mint,
                                                                            chain::RpcClient& connection,
                                                                            bool tryUseLocalContent) {
  return TryGetNftData(std::move(mint), connection, tryUseLocalContent, !tryUseLocalContent);
}

core::Task<core::Result<std::optional<VantryNft>>> VantryNft::TryGetNftData(std::string mint,
                                                                            chain::RpcClient& connection,
                                                                            bool tryUseLocalContent,
                                                                            bool clearIgnoreList) {
  auto& prefs = engine::Application::Preferences();
  if (clearIgnoreList) prefs.DeleteKey(IgnoreKey);
  if (IsTokenMintIgnored(mint)) co_return std::optional<VantryNft>();
  auto key = chain::PublicKey::FromBase58(mint);
  if (!key) {
    Log::Warning("Token mint is not a public key, skipped: " + mint.substr(0, 64));
    co_return std::optional<VantryNft>();
  }
  auto address = chain::MetadataAddress(*key);
  if (!address) co_return std::optional<VantryNft>();
  if (tryUseLocalContent)
    if (auto cached = TryLoadNftFromLocal(mint)) co_return cached;

  auto account = co_await connection.GetAccountInfo(address->address);
  if (!account) co_return core::Fail(account.reason);
  const auto& value = account.result->value;
  if (!value || value->data.empty() || value->data.front().empty()) {
    AddToIgnoredTokenListAndSave(mint);
    Log::Warning("Token seems to not be an NFT -> Added to ignore list");
    co_return std::optional<VantryNft>();
  }
  auto loaded = co_await LoadFromAccount(mint, *value);
  if (!loaded) {
    AddToIgnoredTokenListAndSave(mint);
    Log::Warning("Nft data could not be parsed: " + loaded.Error() + " -> Added to ignore list");
    co_return std::optional<VantryNft>();
  }
  co_return std::optional<VantryNft>(std::move(loaded).Value());
}

std::optional<VantryNft> VantryNft::TryLoadNftFromLocal(const std::string& mint) {
  auto json = CacheFile(mint, ".json");
  auto png = CacheFile(mint, ".png");
  if (!json || !png) return std::nullopt;
  auto nft = VantryFileLoader::LoadFileFromLocalPath<VantryNft>(engine::Application::DataFiles(), *json);
  if (!nft) return std::nullopt;
  auto image = VantryFileLoader::LoadFileFromLocalPath<Image>(engine::Application::DataFiles(), *png);
  if (!image) return std::nullopt;
  nft->MetaplexData.nftImage = NftImage{"", "", "", *image};
  return nft;
}

IgnoreTokenList VantryNft::GetIgnoreTokenList() {
  auto& prefs = engine::Application::Preferences();
  if (!prefs.HasKey(IgnoreKey)) prefs.SetString(IgnoreKey, R"({"TokenList":[]})");
  IgnoreTokenList list;
  auto json = nlohmann::json::parse(prefs.GetString(IgnoreKey), nullptr, false);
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
  auto list = GetIgnoreTokenList();
  list.TokenList.push_back(mint);
  nlohmann::json json{{"TokenList", list.TokenList}};
  auto& prefs = engine::Application::Preferences();
  prefs.SetString(IgnoreKey, json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (auto saved = prefs.Save(); !saved) Log::Warning("Preferences could not be saved: " + saved.Error());
}

std::shared_ptr<engine::Texture> VantryNft::Resize(const engine::Texture& texture2D, int targetX, int targetY) {
  return engine::ImageCodec::Resize(texture2D, targetX, targetY);
}

}  // namespace vantry
