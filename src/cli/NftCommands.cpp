#include "cli/NftCommands.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <thread>

#include "chain/TokenMetadata.h"
#include "chain/TokenMetadataProgram.h"
#include "chain/WalletBase.h"
#include "core/HttpClient.h"
#include "core/Log.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/HeadlessPlatform.h"
#include "engine/PreferenceStore.h"
#include "gemfarm/InstructionJson.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "wallet/WalletHolderService.h"

namespace vantry::cli {

using nlohmann::json;

namespace {

core::Result<chain::PublicKey> KeyFlag(const CliArguments& args, const char* flag) {
  auto text = args.Require(flag);
  if (!text) return core::Fail(text.Error());
  auto key = chain::PublicKey::FromBase58(*text);
  if (!key) return core::Fail(std::string("--") + flag + " is not a base58 public key: " + *text);
  return *key;
}

// A wallet that knows only its owner's key: enough to read the owner's NFTs, never to sign.
class WatchOnlyWallet final : public chain::WalletBase {
 public:
  WatchOnlyWallet(std::shared_ptr<chain::RpcClient> rpc, chain::PublicKey owner)
      : WalletBase(std::move(rpc), chain::Cluster::Custom) {
    _account = chain::WalletAccount{owner};
  }
  std::string KindName() const override { return "WatchOnlyWallet"; }
  core::Task<core::Result<std::optional<chain::WalletAccount>>> Login(std::string) override { co_return _account; }
  core::Task<core::Result<chain::WalletAccount>> CreateAccount(std::string) override {
    co_return core::Fail("a watch-only wallet creates no accounts");
  }
  core::Task<core::Result<chain::Transaction>> SignTransaction(chain::Transaction) override {
    co_return core::Fail("a watch-only wallet cannot sign");
  }
};

}  // namespace

core::Result<json> RunMetadataDecode(const CliArguments& args) {
  auto data = args.Require("base64");
  if (!data) return core::Fail(data.Error());
  auto parsed = chain::TokenMetadata::ParseBase64(*data);
  if (!parsed) return core::Fail(parsed.Error());
  const auto& m = parsed.Value();
  json creators = json::array();
  for (auto& c : m.creators)
    creators.push_back(json{{"address", c.address.ToBase58()}, {"verified", c.verified}, {"share", c.share}});
  nlohmann::ordered_json out{{"authority", m.updateAuthority.ToBase58()},
                             {"mint", m.mint.ToBase58()},
                             {"data", nlohmann::ordered_json{{"name", m.name},
                                                             {"symbol", m.symbol},
                                                             {"url", m.uri},
                                                             {"seller_fee_basis_points", m.sellerFeeBasisPoints},
                                                             {"creators", creators}}}};
  return json::parse(out.dump());
}

core::Result<json> RunBurnInstruction(const CliArguments& args) {
  auto mint = KeyFlag(args, "mint");
  if (!mint) return core::Fail(mint.Error());
  auto owner = KeyFlag(args, "owner");
  if (!owner) return core::Fail(owner.Error());
  auto tokenAccount = KeyFlag(args, "token-account");
  if (!tokenAccount) return core::Fail(tokenAccount.Error());
  auto accounts = chain::BurnNftAccounts::ForMint(*owner, *mint, *tokenAccount);
  if (!accounts) return core::Fail(accounts.Error());
  return gemfarm::InstructionToJson(chain::TokenMetadataProgram::BurnNft(accounts.Value()));
}

core::Result<json> RunLoadNfts(const CliArguments& args) {
  auto rpcUrl = args.Require("rpc");
  if (!rpcUrl) return core::Fail(rpcUrl.Error());
  auto owner = KeyFlag(args, "owner");
  if (!owner) return core::Fail(owner.Error());
  auto cache = args.Require("cache");
  if (!cache) return core::Fail(cache.Error());
  bool cold = args.Get("cold").has_value(), warm = args.Get("warm").has_value();
  if (cold == warm) return core::Fail("give exactly one of --cold and --warm");
  std::filesystem::path dir = std::filesystem::absolute(*cache);
  std::error_code ec;
  if (cold) std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  if (ec) return core::Fail("cannot use " + dir.string() + ": " + ec.message());

  core::Log::SetStderrLevel(core::LogLevel::Error);
  engine::Application::SetPersistentDataPath(dir);
  engine::PreferenceStore::Main().Open(dir / "prefs.json");
  engine::Engine engine(std::make_unique<engine::HeadlessPlatform>(64, 64, ""));
  engine::Scene& scene = engine.GetScene();
  ServiceFactory::Instance().SetScene(&scene);
  scene.BeginBatch();
  auto& router = scene.CreateObject("MessageRouter").AddComponent<MessageRouter>();
  auto& holder = scene.CreateObject("WalletHolderService").AddComponent<WalletHolderService>();
  auto& nfts = scene.CreateObject("NftService").AddComponent<NftService>();
  scene.EndBatch();
  holder.InGameWallet = std::make_shared<WatchOnlyWallet>(std::make_shared<chain::RpcClient>(*rpcUrl), *owner);
  holder.BaseWallet = holder.InGameWallet.get();
  std::size_t tokenAccounts = 0;
  bool finished = false;
  router.AddHandler(Handler<ShowBlimpMessage>::From([&](const ShowBlimpMessage& m) {
    auto at = m.BlimpText.find(" token accounts loaded.");
    if (at != std::string::npos) tokenAccounts = std::strtoul(m.BlimpText.c_str(), nullptr, 10);
  }));
  router.AddHandler(Handler<NftLoadingFinishedMessage>::From([&](const NftLoadingFinishedMessage&) { finished = true; }));

  auto& http = core::HttpClient::Default();
  std::size_t posts = http.PostsSent(), gets = http.GetsSent();
  auto start = std::chrono::steady_clock::now();
  auto load = nfts.RequestNftsFromPublicKey(owner->ToBase58(), warm);
  while (!load.IsDone()) {
    engine.Step(engine::Engine::FixedStep);
    if (!load.IsDone()) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  (void)engine::PreferenceStore::Main().Save();
  if (!finished) return core::Fail("the NFTs could not be loaded (see the log above)");
  return json{{"nfts", nfts.MetaPlexNFts.empty() ? 0 : nfts.MetaPlexNFts.size() - 1},
              {"tokenAccounts", tokenAccounts},
              {"ms", static_cast<long long>(ms + 0.5)},
              {"rpcCalls", http.PostsSent() - posts},
              {"httpGets", http.GetsSent() - gets}};
}

}  // namespace vantry::cli
