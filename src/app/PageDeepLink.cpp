#include "app/PageDeepLink.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/ShellTuning.h"
#include "core/DeepLinkInbox.h"
#include "core/Log.h"
#include "core/MainLoop.h"
#include "engine/Scene.h"
#include "engine/Widgets.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameOverScreen.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "shell/NftListScreen.h"
#include "shell/PagedView.h"
#include "shell/StakingPanel.h"
#include "shell/TabBarComponent.h"
#include "wallet/TransactionService.h"

namespace vantry::app {

namespace {

// clang-format off
EM_JS(int, vantry_deeplink_is_road, (int index), {
  return Module.vantryWallets && Module.vantryWallets.deepLinkAt(index) ? 1 : 0;
});
// Texts of the page's side (the caller frees them): 0 prefix, 1 app address, 2 the kept state (handed over
// once), 3 the answer this load came with (once), 4 the screen the last load left from (once).
EM_JS(char*, vantry_deeplink_text, (int which), {
  const d = Module.vantryDeepLink;
  const text = which == 0 ? d.prefix : which == 1 ? d.appUrl : which == 2 ? d.takeKept() : which == 3 ? d.takeReply() : d.takePlace();
  return stringToNewUTF8(text || "");
});
EM_JS(void, vantry_deeplink_keep, (const char* state), {
  Module.vantryDeepLink.keep(UTF8ToString(state));
});
EM_JS(void, vantry_deeplink_open, (const char* url, int run, const char* place), {
  Module.vantryDeepLink.open(UTF8ToString(url), run, UTF8ToString(place));
});
EM_JS(int, vantry_deeplink_take_run, (), {
  return Module.vantryDeepLink.takeRun();
});
// clang-format on

std::string Text(int which) {
  char* text = vantry_deeplink_text(which);
  std::string copy = text ? text : "";
  std::free(text);
  return copy;
}

void Notice(const std::string& text) {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RaiseMessage(ShowBlimpMessage(text));
}

PagedView* MainView() {
  auto tabs = ServiceFactory::Instance().Resolve<TabBarComponent>(true);
  return tabs ? tabs->PagedView : nullptr;
}

// The component of the object `name`, active or not.
template <typename T>
T* Component(engine::Scene& scene, const char* name) {
  for (engine::GameObject* object : scene.FindAll(name, false))
    if (auto* component = object->GetComponent<T>()) return component;
  return nullptr;
}

// The score on the game-over screen while the game's page shows it, else -1 (the page noted no run).
int RunOnShow(engine::Scene& scene) {
  auto* over = Component<GameOverScreen>(scene, "GameOverScreen");
  auto* mode = Component<GameMode>(scene, "GameMode");
  PagedView* view = MainView();
  if (!over || !over->Object().ActiveInHierarchy() || !mode || !view || view->CurrentPage() != shell::tuning::GamePage)
    return -1;
  return std::max(mode->Score(), 0);
}

// Where on the wallet page the player asks for a signature: "farm" (the staking panel) or "wallet" (the
// page itself: the transfer); "" off that page. (A burn is signed by the in-app wallet only, never here.)
std::string PlaceOnShow(engine::Scene& scene) {
  PagedView* view = MainView();
  if (!view || view->CurrentPage() != shell::tuning::WalletPage) return "";
  auto* staking = Component<StakingPanel>(scene, "StakingRoot");
  return staking && staking->panel && staking->panel->ActiveInHierarchy() ? "farm" : "wallet";
}

// Back to the screen of the wallet page a signature was asked from, once the NFTs are in (tried every quarter
// second, `tries` times): the page, with the staking panel open and read again when it left from there.
void ReturnToPlace(engine::Scene* scene, const std::string& place, int tries) {
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  if (!(nfts && !nfts->IsLoadingTokenAccounts) && tries > 0) {
    core::MainLoop::Main().After(0.25, [=] { ReturnToPlace(scene, place, tries - 1); });
    return;
  }
  PagedView* view = MainView();
  if (!view) return;
  view->ChangePage(shell::tuning::WalletPage);
  auto* staking = Component<StakingPanel>(*scene, "StakingRoot");
  if (place == "farm" && staking && staking->panel && !staking->panel->ActiveSelf()) {
    staking->panel->SetActive(true);
    core::StartDetached(staking->Reload());
  }
}

// Back to the game-over screen of the run with `score` once the NFTs, the selected one and its score are
// in (tried every quarter second, `tries` times): the score sent (`sending`: the button stays off) or, after
// a refusal, to be sent again.
void ReturnToRun(engine::Scene* scene, int score, bool sending, int tries) {
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  const auto best = GameLinks::Main().Highscore();
  const bool ready = nfts && !nfts->IsLoadingTokenAccounts && nfts->SelectedNft && best && best->AccountLoaded;
  if (!ready && tries > 0) {
    core::MainLoop::Main().After(0.25, [=] { ReturnToRun(scene, score, sending, tries - 1); });
    return;
  }
  auto* mode = Component<GameMode>(*scene, "GameMode");
  auto* over = Component<GameOverScreen>(*scene, "GameOverScreen");
  PagedView* view = MainView();
  if (!nfts || !nfts->SelectedNft || !mode || !over || !view) return;  // nothing to come back to
  view->ChangePage(shell::tuning::GamePage);
  over->runCounted = true;
  mode->ReturnToGameOver(score);
  if (sending && over->submitHighscoreButton) over->submitHighscoreButton->interactable = false;
}

// Once a resumed transaction lands: the balance, and the score of every loaded NFT whose mint it names.
void ReadBackWhatItWrote(const chain::Transaction& transaction) {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
    router->RaiseMessage(SolBalanceChangedMessage{});
  auto nfts = ServiceFactory::Instance().Resolve<NftService>(true);
  auto scores = ServiceFactory::Instance().Resolve<HighscoreService>(true);
  if (!nfts || !scores) return;
  const auto& keys = transaction.Message().accountKeys;
  for (const auto& nft : nfts->MetaPlexNFts) {
    auto mint = chain::PublicKey::FromBase58(nft->MetaplexData.mint);
    if (mint && std::find(keys.begin(), keys.end(), *mint) != keys.end())
      core::StartDetached(scores->GetHighscoreAccountData(nft));
  }
}

// Sends what the wallet app signed for a request of the page's last load, and follows it as that
// request's own sending does (sent again while the node does not know it).
core::Task<void> SendSigned(std::shared_ptr<chain::PhantomWallet> wallet, chain::Transaction transaction,
                            engine::Scene* scene, std::string place) {
  auto wire = transaction.Serialize();
  if (!wire) {
    core::Log::Error("The signed transaction cannot be sent: " + wire.Error());
    co_return;
  }
  chain::SendOptions options;
  options.preflightCommitment = chain::Commitment::Confirmed;
  auto sending = wallet->ActiveRpcClient().SendTransaction(wire.Value(), options);
  auto sent = co_await sending;
  TransactionService::TakeUnansweredAsSent(sent, transaction);
  if (!sent) {
    Notice("There was an error: " + sent.reason);
    core::Log::Warning("The node refused the transaction the wallet app signed: " + sent.reason);
    co_return;
  }
  const std::string signature = sent.result->ToBase58();
  Notice("Signed in the wallet app: " + signature + " checking signature now.");
  auto transactions = ServiceFactory::Instance().Resolve<TransactionService>(true);
  if (!transactions) co_return;
  transactions->CheckSignatureStatus(
      signature,
      [transaction, scene, place] {
        ReadBackWhatItWrote(transaction);
        // The staking panel it left from reads the farm again, as its own sending does.
        if (auto* staking = Component<StakingPanel>(*scene, "StakingRoot"); staking && place == "farm")
          core::StartDetached(staking->Reload());
      },
      TransactionService::TransactionResult::confirmed,
      TransactionService::Resend{std::move(wire).Value(), std::nullopt});
}

core::Task<void> TakeAnswer(std::shared_ptr<chain::PhantomWallet> wallet, NftListScreen* screen, engine::Scene* scene) {
  std::optional<core::Result<chain::PhantomWallet::Resumed>> answer;
  const int run = vantry_deeplink_take_run();
  const std::string place = Text(4);
  if (wallet->RequestRestored()) {
    auto resuming = wallet->Resume();  // the answer, if any, is in already: this does not wait
    answer.emplace(co_await resuming);
  }
  // Error lines are the player's notices: a refusal and a reply the game cannot trust are said so.
  if (answer && !*answer) core::Log::Error(answer->Error());
  if (wallet->Account()) screen->LoginWith(wallet);  // the kept session: no prompt
  const bool sending = answer && *answer && (*answer)->signedTransaction;
  if (sending) core::StartDetached(SendSigned(wallet, std::move(*(*answer)->signedTransaction), scene, place));
  // A page that left from the game-over screen to have a run's score signed comes back to it; one that left
  // from the wallet page comes back to the screen it left (signed or refused).
  const bool signing = answer && wallet->Account() && !(*answer && (*answer)->account);
  if (signing && run >= 0)
    ReturnToRun(scene, run, sending, 80);
  else if (signing && !place.empty())
    ReturnToPlace(scene, place, 80);
}

}  // namespace

bool PageDeepLink::IsRoad(int index) { return vantry_deeplink_is_road(index) != 0; }

std::shared_ptr<chain::PhantomWallet> PageDeepLink::MakeWallet(std::shared_ptr<chain::RpcClient> rpc,
                                                               chain::Cluster cluster, double replySeconds,
                                                               engine::Scene& scene) {
  chain::PhantomWalletSettings settings;
  settings.appUrl = Text(1);
  settings.redirectScheme = Text(0);
  settings.replyTimeoutSeconds = replySeconds;
  settings.keep = [](const std::string& state) { vantry_deeplink_keep(state.c_str()); };
  return std::make_shared<chain::PhantomWallet>(
      std::move(rpc), cluster, std::move(settings), [&scene](const std::string& url) {
        if (url.rfind("https://phantom.app/ul/v1/", 0) == 0)
          Notice("Opening the Phantom app; the game comes back with its answer");
        const int run = RunOnShow(scene);
        const std::string place = run >= 0 ? std::string() : PlaceOnShow(scene);
        vantry_deeplink_open(url.c_str(), run, place.c_str());
      });
}

void PageDeepLink::GoOn(std::shared_ptr<chain::PhantomWallet> wallet, NftListScreen* screen, engine::Scene& scene) {
  const std::string kept = Text(2);
  if (!kept.empty())
    if (auto restored = wallet->Restore(kept); !restored)
      core::Log::Warning("What the deep-link wallet kept is not taken: " + restored.Error());
  // Delivered once the wallet listens with its request restored: a reply to nothing asked is refused there.
  if (const std::string reply = Text(3); !reply.empty()) core::DeepLinkInbox::Main().Deliver(reply);
  core::StartDetached(TakeAnswer(std::move(wallet), screen, &scene));
}

}  // namespace vantry::app
