/*
 * Sets up a headless scene with a wallet for the owner, starts an NFT load in it and steps the
 * engine on the calling thread until the load is done. Messages sent during the load reach local
 * variables through the router's handlers, while the traffic counts come from the shared HTTP
 * client. The wallet and the handlers must be in place before the request is made.
 */
#include "cli/NftLoadRun.h"

#include <chrono>
#include <thread>

#include "chain/WatchOnlyWallet.h"
#include "core/DiskStorage.h"
#include "core/HttpClient.h"
#include "core/MainLoop.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "nft/NftService.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry {

core::Result<NftLoadStats> NftLoadRun::Run(const std::string& rpcUrl, const chain::PublicKey& owner,
                                           const std::filesystem::path& cacheDir, bool cold) {
  auto cache = std::make_unique<core::DiskStorage>(cacheDir);
  // The first failed removal ends the run before the engine exists, so a cold run does not start
  // on a half-emptied folder.
  if (cold)
    for (auto& name : cache->List(""))
      if (auto removed = cache->Remove(name); !removed) return core::Fail(removed.Error());
  auto platform = std::make_unique<engine::HeadlessPlatform>(64, 64, "");
  platform->UseStorage(std::move(cache), nullptr, "prefs.json");
  engine::Engine engine(std::move(platform));
  engine::Scene& scene = engine.GetScene();
  ServiceFactory::Instance().SetScene(&scene);
  scene.BeginBatch();
  auto& router = scene.CreateObject("MessageRouter").AddComponent<MessageRouter>();
  auto& holder = scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
  auto& nfts = scene.CreateObject("NftService").AddComponent<NftService>();
  scene.EndBatch();
  holder.InGameWallet = std::make_shared<chain::WatchOnlyWallet>(std::make_shared<chain::RpcClient>(rpcUrl), owner);
  // Both fields refer to the same wallet object; get() passes on no ownership.
  holder.BaseWallet = holder.InGameWallet.get();

  NftLoadStats stats;
  bool finished = false;
  router.AddHandler(Handler<TokenAccountsListedMessage>::From(
      [&](const TokenAccountsListedMessage& m) { stats.tokenAccounts = m.Count; }));
  router.AddHandler(
      Handler<NftLoadingFinishedMessage>::From([&](const NftLoadingFinishedMessage&) { finished = true; }));

  auto& http = core::HttpClient::Default();
  // The client's counters belong to the whole process, so the run reports differences: 5 POSTs
  // before and 12 after give 7.
  const std::size_t posts = http.PostsSent(), gets = http.GetsSent();
  const auto start = std::chrono::steady_clock::now();
  auto load = nfts.RequestNftsFromPublicKey(owner.ToBase58(), !cold);
  while (!load.IsDone()) {
    engine.Step(engine::Engine::FixedStep);
    // Checked again because the step may have finished the load, and an idle wait would then be
    // added to the measured time.
    if (!load.IsDone()) core::MainLoop::Main().Idle(0.002);  // network work as it arrives
  }
  stats.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  stats.rpcCalls = http.PostsSent() - posts;
  stats.httpGets = http.GetsSent() - gets;
  // One entry is left out of the count, so 4 entries give 3; without the empty check, 0 - 1 would
  // wrap to a huge unsigned number.
  stats.nfts = nfts.MetaPlexNFts.empty() ? 0 : nfts.MetaPlexNFts.size() - 1;
  (void)engine.GetPlatform().Preferences().Save();
  ServiceFactory::Instance().Reset();
  // A load can be done without having succeeded; only the finished message sets this flag. The
  // reset comes first so that it happens on failure too.
  if (!finished) return core::Fail("the NFTs could not be loaded (see the log)");
  return stats;
}

}  // namespace vantry
