/*
 * Fills the GameLinks functions with small adapters over the NFT and highscore services. The
 * simple links look something up and hand back a plain value, with a neutral answer when the
 * service is gone. Submitting is the one task among them: it saves the score, then reads the entry
 * back from the account.
 */
#include "shell/ServiceLinks.h"

#include <memory>

#include "core/Log.h"
#include "engine/GameObject.h"
#include "game/GameLinks.h"
#include "highscore/HighscoreService.h"
#include "nft/NftService.h"
#include "services/ServiceFactory.h"
#include "shell/NftItemView.h"

namespace vantry {

namespace {

core::Task<bool> SubmitAndReadBack(std::shared_ptr<const VantryNft> nft, std::uint32_t score) {
  auto highscores = ServiceFactory::Instance().Resolve<HighscoreService>(true);
  if (!highscores) {
    core::Log::Error("A highscore can only be submitted for a selected NFT");
    co_return false;
  }
  auto saving = highscores->SafeHighScore(nft, score);
  const HighscoreSubmission saved = co_await saving;
  // An attempt that ended with a notice of its own (no blockhash, refused send, …) still reads back.
  if (saved.Untold()) {
    core::Log::Error("Submitting the highscore failed: " + saved.reason);
    co_return false;
  }
  auto reading = highscores->GetHighscoreAccountData(nft);
  auto read = co_await reading;
  if (!read) core::Log::Error("Reading the highscore back failed: " + read.Error());
  // Answers whether the score was sent; a failed read back is logged but does not turn the result
  // into false.
  co_return saved.Sent();
}

}  // namespace

void ServiceLinks::Connect() {
  GameLinks& links = GameLinks::Main();
  links.SelectedNft = []() -> std::shared_ptr<VantryNft> {
    auto service = ServiceFactory::Instance().Resolve<NftService>(true);
    return service ? service->SelectedNft : nullptr;
  };
  links.IsGlimmetNft = [](const VantryNft& nft) {
    auto service = ServiceFactory::Instance().Resolve<NftService>(true);
    return service && service->IsGlimmetNft(nft);
  };
  links.GetTotalScore = [] {
    auto service = ServiceFactory::Instance().Resolve<HighscoreService>(true);
    return service ? service->GetTotalScore() : 0u;
  };
  links.CurrentHighscore = []() -> std::optional<GameLinks::Best> {
    auto service = ServiceFactory::Instance().Resolve<HighscoreService>(true);
    const HighscoreEntry* entry = service ? service->TryGetCurrentHighscore() : nullptr;
    if (!entry) return std::nullopt;
    // Copies the two values out, so the game keeps no pointer into the service's entry.
    return GameLinks::Best{entry->Highscore, entry->AccountLoaded};
  };
  links.ShowNftCard = [](engine::GameObject& card, std::shared_ptr<VantryNft> nft) {
    // The card is for display only here, so its button gets an action that does nothing.
    if (auto* view = card.GetComponent<NftItemView>()) view->SetData(std::move(nft), [](NftItemView&) {});
  };
  links.SubmitHighscore = SubmitAndReadBack;
}

}  // namespace vantry
