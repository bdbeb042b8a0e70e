#include "app/ChainScene.h"

#include "app/GameScene.h"
#include "app/Settings.h"
#include "chain/Cluster.h"
#include "chain/InGameWallet.h"
#include "chain/PhantomWallet.h"
#include "chain/RpcClient.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "engine/Texture.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftPowerLevelService.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry::app {

using namespace engine;

namespace {

// The node the game talks to: the dev node that ./scripts/play starts, unless told otherwise.
constexpr const char* DefaultRpc = "http://127.0.0.1:8899";

double Number(const Settings& settings, const std::string& key, double fallback) {
  try {
    return std::stod(settings.Get(key, std::to_string(fallback)));
  } catch (...) {
    core::Log::Warning("Setting " + key + " is not a number; using " + std::to_string(fallback));
    return fallback;
  }
}

}  // namespace

void BuildChainServices(Scene& scene, GameObject& services, const Settings& settings, SceneHandles& /*handles*/) {
  // Before the first request makes the process's HTTP client.
  core::HttpSettings http;
  http.maxConnectionsPerHost = static_cast<long>(Number(settings, "http-max-per-host", 8));
  core::HttpClient::SetDefaultSettings(http);
  auto rpc = std::make_shared<chain::RpcClient>(settings.Get("rpc", DefaultRpc));
  auto cluster = chain::ParseCluster(settings.Get("cluster", "devnet"));
  if (!cluster) core::Log::Warning("Unknown cluster '" + settings.Get("cluster") + "'; using devnet");
  chain::Cluster network = cluster.value_or(chain::Cluster::Development);

  auto& holder = scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
  holder.Password = settings.Get("wallet-password", "");
  holder.InGameWallet =
      std::make_shared<chain::InGameWallet>(rpc, network, Application::DataFiles(), "wallet.keystore");
  chain::PhantomWalletSettings phantom;
  phantom.appUrl = settings.Get("phantom-app-url", phantom.appUrl);
  phantom.storage = &Application::DataFiles();
  phantom.stateFile = "phantom.json";
  phantom.replyTimeoutSeconds = Number(settings, "phantom-reply-timeout", phantom.replyTimeoutSeconds);
  holder.DeeplinkWallet = std::make_shared<chain::PhantomWallet>(
      rpc, network, phantom, [](const std::string& url) { Application::OpenURL(url); });

  auto& transactions = scene.CreateObject("TransactionService", &services).AddComponent<TransactionService>();
  // The dev node's demo owner receives the demonstration transfer unless a receiver is set.
  transactions.EditorExampleWalletPublicKey =
      settings.Get("transfer-receiver", "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov");

  auto& nfts = scene.CreateObject("NftService", &services).AddComponent<NftService>();
  nfts.NftImageSize = static_cast<int>(Number(settings, "nft-image-size", 75));
  VantryFileLoader::VectorImageSize = nfts.NftImageSize;
  nfts.LocalDummyNft = Texture::Solid(75, 75, 250, 200, 40);
  VantryFileLoader::TimeoutSeconds = Number(settings, "download-timeout", VantryFileLoader::TimeoutSeconds);
  VantryFileLoader::MaxBytes =
      static_cast<std::size_t>(Number(settings, "download-max-bytes", static_cast<double>(VantryFileLoader::MaxBytes)));
  scene.CreateObject("NftPowerLevelService", &services).AddComponent<NftPowerLevelService>();
  scene.CreateObject("MetaPlexInteractionService", &services).AddComponent<MetaPlexInteractionService>();
}

}  // namespace vantry::app
