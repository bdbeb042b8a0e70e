#include "game/GameOverScreen.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "core/Log.h"
#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/PreferenceStore.h"
#include "engine/Tweens.h"
#include "engine/Widgets.h"
#include "game/AudioFX.h"
#include "game/FadeScreen.h"
#include "game/GameLinks.h"
#include "game/GameMode.h"
#include "game/GameSaver.h"
#include "game/MedalHud.h"
#include "game/XpWidget.h"
#include "nft/VantryNft.h"
#include "services/BlimpSystem.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

namespace {

void SetText(engine::Text* text, const std::string& value) {
  if (text) text->text = value;
}

// Adds without wrapping: a long life of runs stops at the largest total the store holds.
int SaturatingAdd(int total, std::int32_t score) {
  long long sum = static_cast<long long>(total) + score;
  return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

}  // namespace

void GameOverScreen::Awake() {
  Object().SetActive(false);
  if (submitHighscoreButton) submitHighscoreButton->AddListener([this] { OnSubmitHighscoreButtonClicked(); });
}

void GameOverScreen::Start() {
  auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true);
  if (!router) return;
  router->AddHandler(Handler<NftSelectedMessage>::Bind(this, &GameOverScreen::OnNftSelectedMessage));
  router->AddHandler(Handler<NewHighscoreLoadedMessage>::Bind(this, &GameOverScreen::OnHighscoreLoadedMessage));
}

void GameOverScreen::OnEnable() {
  UpdateHud();
  if (fadeScreen) StartRoutine(fadeScreen->Flash());
  StartRoutine(ShowUIRoutine());
}

void GameOverScreen::UpdateHud() {
  ++_appearance;
  std::int32_t score = gameMode ? gameMode->Score() : 0;
  const std::optional<GameLinks::Best> entry = GameLinks::Main().Highscore();
  std::uint32_t highscore = entry ? entry->Highscore : 0;
  // The game mode stores a new local best after this screen is filled, so this is the best before the run.
  std::int32_t localBest = gameSaver ? gameSaver->CurrentSave().HighestScore : 0;
  ShowSelectedNft();
  // The on-chain best is known once its account has been read (whether or not it exists).
  bool known = entry && entry->AccountLoaded;
  bool beatsChain = known && static_cast<long long>(score) > static_cast<long long>(highscore);
  bool beatsLocal = score > localBest && score > 0;
  const std::shared_ptr<VantryNft> selected = GameLinks::Main().Selected();
  const bool compressed = selected && selected->Compressed;
  SetText(costText, highscore != 0 ? CostWithHighscore : CostOfFirstHighscore);
  if (submitHighscoreButton) submitHighscoreButton->interactable = beatsChain && !compressed;
  // Said where Submit would have been offered, so a dimmed button is never left unexplained.
  if (compressed && beatsChain)
    if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>(true))
      router->RaiseMessage(ShowBlimpMessage(VantryNft::CompressedNotScorable));
  if (medalHud) medalHud->HandleScore(score);
  SetText(scoreText, std::to_string(score));
  SetText(highScoreText, std::to_string(std::max(localBest, score)));
  SetText(chainBestText, known ? std::to_string(highscore) : "-");
  auto& prefs = engine::Application::Preferences();
  if (!std::exchange(runCounted, false))
    prefs.SetInt(XpWidget::XpPreferenceKey, SaturatingAdd(prefs.GetInt(XpWidget::XpPreferenceKey, 0), score));
  if (newHud) newHud->SetActive(beatsLocal);
  if (newChainHud) newChainHud->SetActive(beatsChain);
}

void GameOverScreen::ShowSelectedNft() {
  if (!nftCard) return;
  std::shared_ptr<VantryNft> selected = GameLinks::Main().Selected();
  nftCard->SetActive(selected != nullptr);
  if (selected) GameLinks::Main().ShowOnCard(*nftCard, selected);
}

engine::Routine GameOverScreen::ShowUIRoutine() {
  for (engine::CanvasGroup* group : {gameOverContainer, statsContainer}) {
    if (!group) continue;
    group->alpha = 0;
    group->blocksRaycasts = false;
    group->interactable = false;
  }
  co_await AnimateCanvasGroup(gameOverContainer, gameOverAnimationTime);
  if (statsMoveAudio) statsMoveAudio->PlayAudio();
  StartRoutine(AnimateCanvasGroup(statsContainer, statsAnimationTime));
  co_await engine::WaitSeconds{buttonsAnimationDelay};
  if (buttonsMoveAudio) buttonsMoveAudio->PlayAudio();
}

engine::Routine GameOverScreen::AnimateCanvasGroup(engine::CanvasGroup* group, float time) {
  if (!group) co_return;
  group->alpha = 0;
  group->blocksRaycasts = false;
  group->interactable = false;
  auto done = std::make_shared<bool>(false);
  engine::Tweens::Alpha(*group, 1, time, [done] { *done = true; });
  // The scale runs on this screen as its anchor: a second tween on the group would end the alpha one.
  engine::GameObject* panel = &group->Object();
  panel->transform.localScale = {0, 0};
  engine::Tweens::Float(*this, 0, 1, PopSeconds, [panel](float k) { panel->transform.localScale = {k, k}; });
  engine::WaitUntil shown{[done] { return *done; }};  // named: a braced temporary in co_await trips g++ 12
  co_await std::move(shown);
  group->blocksRaycasts = true;
  group->interactable = true;
}

void GameOverScreen::OnSubmitHighscoreButtonClicked() {
  if (submitHighscoreButton) submitHighscoreButton->interactable = false;
  core::StartDetached(SubmitHighscore());
}

core::Task<void> GameOverScreen::SubmitHighscore() {
  const GameLinks& links = GameLinks::Main();
  std::shared_ptr<const VantryNft> nft = links.Selected();
  const int appearance = _appearance;
  bool stored = false;
  if (!links.SubmitHighscore || !nft || !gameMode) {
    core::Log::Error("A highscore can only be submitted for a selected NFT");
  } else {
    // A run's score is never negative; the account holds an unsigned 32-bit number.
    auto score = static_cast<std::uint32_t>(std::max<std::int32_t>(gameMode->Score(), 0));
    auto submitting = links.SubmitHighscore(nft, score);
    stored = co_await submitting;
  }
  // Failed (the reason is on screen already): the same run may be sent again, while it is still shown.
  if (!stored && submitHighscoreButton && appearance == _appearance && Object().ActiveInHierarchy())
    submitHighscoreButton->interactable = true;
}

void GameOverScreen::OnHighscoreLoadedMessage(const NewHighscoreLoadedMessage& /*message*/) {
  std::shared_ptr<VantryNft> selected = GameLinks::Main().Selected();
  if (nftCard && selected) GameLinks::Main().ShowOnCard(*nftCard, selected);
}

void GameOverScreen::OnNftSelectedMessage(const NftSelectedMessage& /*message*/) { Restart(); }

void GameOverScreen::Restart() {
  if (gameMode) gameMode->StartRoutine(gameMode->RestartGameRoutine());
}

void GameOverScreen::Quit() {
  if (gameMode) gameMode->QuitGame();
}

}  // namespace vantry
