#include "app/PageDeepLink.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/DeepLinkInbox.h"
#include "core/Log.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"
#include "shell/NftListScreen.h"
#include "wallet/TransactionService.h"

namespace vantry::app {

namespace {

// clang-format off
EM_JS(int, vantry_deeplink_is_road, (int index), {
  return Module.vantryWallets && Module.vantryWallets.deepLinkAt(index) ? 1 : 0;
});
// Texts of the page's side (the caller frees them): 0 prefix, 1 app address, 2 the kept state (handed over
// once), 3 the answer this load came with (once).
EM_JS(char*, vantry_deeplink_text, (int which), {
  const d = Module.vantryDeepLink;
  const text = which == 0 ? d.prefix : which == 1 ? d.appUrl : which == 2 ? d.takeKept() : d.takeReply();
  return stringToNewUTF8(text || "");
});
EM_JS(void, vantry_deeplink_keep, (const char* state), {
  Module.vantryDeepLink.keep(UTF8ToString(state));
});
EM_JS(void, vantry_deeplink_open, (const char* url), {
  Module.vantryDeepLink.open(UTF8ToString(url));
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
core::Task<void> SendSigned(std::shared_ptr<chain::PhantomWallet> wallet, chain::Transaction transaction) {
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
      signature, [transaction] { ReadBackWhatItWrote(transaction); }, TransactionService::TransactionResult::confirmed,
      TransactionService::Resend{std::move(wire).Value(), std::nullopt});
}

core::Task<void> TakeAnswer(std::shared_ptr<chain::PhantomWallet> wallet, NftListScreen* screen) {
  std::optional<core::Result<chain::PhantomWallet::Resumed>> answer;
  if (wallet->RequestRestored()) {
    auto resuming = wallet->Resume();  // the answer, if any, is in already: this does not wait
    answer.emplace(co_await resuming);
  }
  // Error lines are the player's notices: a refusal and a reply the game cannot trust are said so.
  if (answer && !*answer) core::Log::Error(answer->Error());
  if (wallet->Account()) screen->LoginWith(wallet);  // the kept session: no prompt
  if (answer && *answer && (*answer)->signedTransaction)
    core::StartDetached(SendSigned(wallet, std::move(*(*answer)->signedTransaction)));
}

}  // namespace

bool PageDeepLink::IsRoad(int index) { return vantry_deeplink_is_road(index) != 0; }

std::shared_ptr<chain::PhantomWallet> PageDeepLink::MakeWallet(std::shared_ptr<chain::RpcClient> rpc,
                                                               chain::Cluster cluster, double replySeconds) {
  chain::PhantomWalletSettings settings;
  settings.appUrl = Text(1);
  settings.redirectScheme = Text(0);
  settings.replyTimeoutSeconds = replySeconds;
  settings.keep = [](const std::string& state) { vantry_deeplink_keep(state.c_str()); };
  return std::make_shared<chain::PhantomWallet>(
      std::move(rpc), cluster, std::move(settings), [](const std::string& url) {
        if (url.rfind("https://phantom.app/ul/v1/", 0) == 0)
          Notice("Opening the Phantom app; the game comes back with its answer");
        vantry_deeplink_open(url.c_str());
      });
}

void PageDeepLink::GoOn(std::shared_ptr<chain::PhantomWallet> wallet, NftListScreen* screen) {
  const std::string kept = Text(2);
  if (!kept.empty())
    if (auto restored = wallet->Restore(kept); !restored)
      core::Log::Warning("What the deep-link wallet kept is not taken: " + restored.Error());
  // Delivered once the wallet listens with its request restored: a reply to nothing asked is refused there.
  if (const std::string reply = Text(3); !reply.empty()) core::DeepLinkInbox::Main().Deliver(reply);
  core::StartDetached(TakeAnswer(std::move(wallet), screen));
}

}  // namespace vantry::app
