/*
 * Turns the settings into the running wallet, transaction and NFT services, each added as an
 * object under one parent. Process-wide defaults for HTTP and worker threads go in first, then the
 * node is chosen and one RPC client is made for it. Both wallets share that client, the cluster
 * and the priority fees. The NFT part mostly writes static fields of the file loader and gateway
 * addresses, so those values hold for the whole process and not just this scene. Values that
 * cannot be read leave a warning in the log and a fallback in use.
 */
#include "app/ChainScene.h"

#include <algorithm>

#include "app/GameScene.h"
#include "app/NodeChoice.h"
#include "app/Settings.h"
#include "chain/Cluster.h"
#include "chain/InGameWallet.h"
#include "chain/PhantomWallet.h"
#include "chain/PriorityFeeSettings.h"
#include "chain/RpcClient.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "core/WorkerPool.h"
#include "engine/Application.h"
#include "engine/Texture.h"
#include "nft/GatewayAddress.h"
#include "nft/MetaPlexInteractionService.h"
#include "nft/NftPowerLevelService.h"
#include "nft/NftService.h"
#include "nft/VantryFileLoader.h"
#include "wallet/TransactionService.h"
#include "wallet/WalletHolderService.h"

namespace vantry::app {

using namespace engine;

namespace {

// The dev node's demo owner: the development default of the receivers.
constexpr const char* DemoOwner = "5FbN4fxYDwwjeWMDy5CAqNAgxVuCH9HgRzTdDbhWNNov";

// Reads a setting as a number. The fallback travels as text, so an unset key takes the same path
// as a set one: 8 becomes "8.000000" and is parsed back to 8.
double Number(const Settings& settings, const std::string& key, double fallback) {
  try {
    // Throws when the text does not start with a number, such as "fast", or when the value is out
    // of a double's range; both end in the warning and the fallback.
    return std::stod(settings.Get(key, std::to_string(fallback)));
  } catch (...) {
    core::Log::Warning("Setting " + key + " is not a number; using " + std::to_string(fallback));
    return fallback;
  }
}

// "priority-fee" (off, auto or micro-lamports per unit; the cluster's default when unset) and its tuning.
chain::PriorityFeeSettings PriorityFees(const Settings& settings, chain::Cluster cluster) {
  // Starts from the cluster's defaults because each later read uses the current field as its
  // fallback: an unset key leaves that field as it was.
  chain::PriorityFeeSettings fees = chain::PriorityFeeSettings::DefaultFor(cluster);
  const std::string mode = settings.Get("priority-fee");
  if (!mode.empty() && !chain::PriorityFeeSettings::ParseMode(mode, fees))
    core::Log::Warning("priority-fee is not off, auto or a whole number of micro-lamports: '" + mode.substr(0, 40) +
                       "'; using the cluster's default");
  fees.percentile = Number(settings, "priority-fee-percentile", fees.percentile);
  // The clamp comes before the cast because converting a negative double to an unsigned integer is
  // undefined: a setting of -5 becomes a cap of 0.
  fees.capMicroLamportsPerUnit = static_cast<std::uint64_t>(
      std::max(0.0, Number(settings, "priority-fee-cap", static_cast<double>(fees.capMicroLamportsPerUnit))));
  fees.unitMargin = Number(settings, "compute-unit-margin", fees.unitMargin);
  return fees;
}

}  // namespace

void BuildChainServices(Scene& scene, GameObject& services, const Settings& settings, SceneHandles& /*handles*/) {
  // Before the first request makes the process's HTTP client and worker pool.
  core::HttpSettings http;
  http.maxConnectionsPerHost = static_cast<long>(Number(settings, "http-max-per-host", 8));
  core::HttpClient::SetDefaultSettings(http);
  // Threads that decode and shrink NFT images ("image-workers"; 0: on the main thread).
  if (!settings.Get("image-workers").empty())
    core::WorkerPool::SetDefaultSize(static_cast<std::size_t>(Number(settings, "image-workers", 0)));
  // The choice is made once and supplies the address, headers and cluster together, so the client
  // and the wallets below agree on the network.
  const NodeChoice node = NodeChoice::From(settings);
  for (const std::string& warning : node.warnings) core::Log::Warning(warning);
  chain::RpcSettings rpcSettings;
  rpcSettings.headers = node.headers;
  rpcSettings.maxRetries = static_cast<int>(Number(settings, "rpc-retries", rpcSettings.maxRetries));
  rpcSettings.maxRetrySeconds = Number(settings, "rpc-retry-seconds", rpcSettings.maxRetrySeconds);
  // Default() is called here, so the HTTP settings have to be in place by this line. The shared
  // pointer lets both wallets hold the same client.
  auto rpc = std::make_shared<chain::RpcClient>(node.rpc, core::HttpClient::Default(), rpcSettings);
  core::Log::Info("Node: " + rpc->LoggedAddress() + " (" + std::string(chain::ClusterLinkName(node.cluster)) +
                  (node.DevelopmentDefaults() ? ", local" : "") + ")");
  const chain::Cluster network = node.cluster;

  auto& holder = scene.CreateObject("WalletHolderService", &services).AddComponent<WalletHolderService>();
  holder.Password = settings.Get("wallet-password", "");
  holder.InGameWallet =
      std::make_shared<chain::InGameWallet>(rpc, network, Application::DataFiles(), "wallet.keystore");
  chain::PhantomWalletSettings phantom;
  phantom.appUrl = settings.Get("phantom-app-url", phantom.appUrl);
  // A pointer, not a copy: the storage must outlive the wallet's use of it. The in-game wallet's
  // keystore is kept in the same storage under another file name.
  phantom.storage = &Application::DataFiles();
  phantom.stateFile = "phantom.json";
  phantom.replyTimeoutSeconds = Number(settings, "phantom-reply-timeout", phantom.replyTimeoutSeconds);
  holder.DeeplinkWallet = std::make_shared<chain::PhantomWallet>(
      rpc, network, phantom, [](const std::string& url) { Application::OpenURL(url); });

  // Worked out once, so a transaction is priced by the same rules whichever wallet handles it.
  const chain::PriorityFeeSettings fees = PriorityFees(settings, network);
  holder.InGameWallet->SetPriorityFees(fees);
  holder.DeeplinkWallet->SetPriorityFees(fees);

  auto& transactions = scene.CreateObject("TransactionService", &services).AddComponent<TransactionService>();
  // The dev node's demo owner receives the demonstration transfer unless a receiver is set; on a public
  // cluster nothing does (a development key there is nobody's), and the transfer says so.
  transactions.EditorExampleWalletPublicKey =
      settings.Get("transfer-receiver", node.DevelopmentDefaults() ? DemoOwner : "");

  auto& nfts = scene.CreateObject("NftService", &services).AddComponent<NftService>();
  // One setting drives two sizes: the loader's size for vector images is copied from this one on
  // the next line and must stay after it.
  nfts.NftImageSize = static_cast<int>(Number(settings, "nft-image-size", 75));
  VantryFileLoader::VectorImageSize = nfts.NftImageSize;
  nfts.LocalDummyNft = Texture::Solid(75, 75, 250, 200, 40);
  // The fallback is the loader's current static value, so an unset key changes nothing.
  VantryFileLoader::TimeoutSeconds = Number(settings, "download-timeout", VantryFileLoader::TimeoutSeconds);
  // Downloads follow the retry limits read for the node above: "rpc-retries" and
  // "rpc-retry-seconds" govern both.
  VantryFileLoader::MaxRetries = rpcSettings.maxRetries;
  VantryFileLoader::MaxRetrySeconds = rpcSettings.maxRetrySeconds;
  VantryFileLoader::MaxBytes =
      static_cast<std::size_t>(Number(settings, "download-max-bytes", static_cast<double>(VantryFileLoader::MaxBytes)));
  // ipfs:// and ar:// documents and images are fetched from these gateways (http(s) addresses).
  for (auto [key, gateway] : {std::pair{"ipfs-gateway", &GatewayAddress::IpfsGateway},
                              std::pair{"arweave-gateway", &GatewayAddress::ArweaveGateway}}) {
    const std::string value = settings.Get(key, "");
    if (value.empty()) continue;
    // Writes through the pointer to the static gateway only once the address is accepted, so a
    // rejected value leaves the previous gateway in use, which is the one the warning names.
    if (auto base = GatewayAddress::GatewayBase(value))
      *gateway = *base;
    else
      core::Log::Warning(std::string("Setting ") + key + " is not an http(s) address with a host; using " + *gateway);
  }
  scene.CreateObject("NftPowerLevelService", &services).AddComponent<NftPowerLevelService>();
  scene.CreateObject("MetaPlexInteractionService", &services).AddComponent<MetaPlexInteractionService>();
}

}  // namespace vantry::app
