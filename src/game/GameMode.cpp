/*
 * Drives a run from the start screen to game over by switching which parameter set the character
 * points at, toggling its controller and asking for the matching screen. StartGame sets the pipes
 * spawning, IncrementScore raises the score and announces it, and GameOver shows the result before
 * HandleNewScore stores it. A restart and an abandoned run share ResetRun, the first behind a
 * fade, the second after stopping this object's routines. The time scale is global state:
 * PauseGame sets it to 0, ResumeGame and AbandonRun back to 1.
 */
#include "game/GameMode.h"

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "game/AudioUtility.h"
#include "game/EndlessPipeGenerator.h"
#include "game/FadeScreen.h"
#include "game/GameLinks.h"
#include "game/GameSaver.h"
#include "game/GroundParallax.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"
#include "game/ScreenController.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

void GameMode::Awake() {
  if (playerController) {
    // The controller gets a pointer to this object's member, not a copy, so Running can tell the
    // phase by comparing addresses.
    playerController->MovementParameters = &gameWaitingParameters;
    playerController->enabled = false;
  }
  AudioUtility::SetHandler(audioHandler);
  if (fadeScreen) StartRoutine(fadeScreen->FadeOut(fadeTime, fadeColor));
  if (screenController) screenController->ShowStartHud();
  _focusListener = engine::Application::AddFocusListener([this](bool focused) {
    if (!focused) PauseIfRunning();
  });
}

void GameMode::OnDestroy() {
  // The listener captures this object, so it must not outlive it; 0 stands for no listener.
  if (_focusListener) engine::Application::RemoveFocusListener(_focusListener);
  _focusListener = 0;
}

bool GameMode::Running() const {
  // The get-ready wait fails this test on the waiting set, a finished run on the game-over set and
  // a paused one on the time scale.
  return playerController && playerController->enabled &&
         playerController->MovementParameters == &gameRunningParameters && engine::Time::TimeScale() > 0;
}

void GameMode::PauseIfRunning() {
  if (Running()) PauseGame();
}

void GameMode::Start() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) {
    router->AddHandler(Handler<NftSelectedMessage>::Bind(this, &GameMode::OnNftSelectedMessage));
    router->AddHandler(Handler<WalletLoggedOutMessage>::Bind(this, &GameMode::OnWalletLoggedOutMessage));
  }
  // An NFT selected before the handlers above were added is picked up here by asking for it.
  if (auto nft = GameLinks::Main().Selected(); nft && playerController) playerController->SetSpriteFromNft(*nft);
}

void GameMode::OnNftSelectedMessage(const NftSelectedMessage& message) {
  if (message.NewNFt && playerController) playerController->SetSpriteFromNft(*message.NewNFt);
}

void GameMode::OnWalletLoggedOutMessage(const WalletLoggedOutMessage&) { AbandonRun(); }

void GameMode::AbandonRun() {
  StopAllRoutines();  // a pending start, a restart or a fade in flight
  // A paused run leaves the scale at 0, where the fade started below would never advance.
  engine::Time::SetTimeScale(1);
  ResetRun();
  if (playerController) {
    playerController->enabled = false;
    playerController->MovementParameters = &gameWaitingParameters;
  }
  if (particleEffect) particleEffect->SetActive(true);
  // Started after StopAllRoutines, which would otherwise end it too. It also clears a cover left
  // on screen by an interrupted restart.
  if (fadeScreen) StartRoutine(fadeScreen->FadeOut(fadeTime, fadeColor));
}

void GameMode::ResetRun() {
  if (playerController) playerController->Reset();
  if (playerDeathController) playerDeathController->Reset();
  if (pipeGenerator) pipeGenerator->Reset();
  if (groundParallax) groundParallax->Reset();
  _score = 0;
  AnnounceScore();
  if (screenController) screenController->ShowStartHud();
}

void GameMode::StartWaiting() {
  if (playerController) playerController->MovementParameters = &gameWaitingParameters;
  if (screenController) screenController->ShowWaitingHud();
}

void GameMode::StartWithDelay(float delay) { StartRoutine(StartGameRoutine(delay)); }

engine::Routine GameMode::StartGameRoutine(float delay) {
  co_await engine::WaitSeconds{delay};
  StartGame();
}

void GameMode::StartGame() {
  if (playerController) {
    playerController->enabled = true;
    playerController->MovementParameters = &gameRunningParameters;
    playerController->Flap();
  }
  if (pipeGenerator) pipeGenerator->StartSpawn();
  if (screenController) screenController->ShowInGameHud();
  AnnounceScore();
  // The player looked away during the get-ready wait: the run starts paused rather than unseen.
  if (!engine::Application::Focused()) PauseGame();
}

void GameMode::AnnounceScore() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>())
    router->RaiseMessage(ScoreChangedMessage{_score});
}

void GameMode::IncrementScore() {
  auto nft = GameLinks::Main().Selected();
  // The whole && test is the condition: from 5 points a special NFT leads to 7, another NFT or
  // none to 6.
  _score += nft && GameLinks::Main().IsSpecial(*nft) ? 2 : 1;
  AnnounceScore();
}

void GameMode::GameOver() {
  if (playerController) playerController->MovementParameters = &gameOverParameters;
  if (screenController) screenController->ShowGameOverHud();
  // Stored last, so the screen compares with the old best: a run of 12 over a best of 9 earns its
  // badge, while storing first would compare 12 with 12.
  HandleNewScore();
}

void GameMode::ReturnToGameOver(std::int32_t score) {
  _score = score;
  AnnounceScore();
  if (playerController) playerController->MovementParameters = &gameOverParameters;
  if (screenController) screenController->ShowGameOverHud();
}

void GameMode::HandleNewScore() {
  if (!gameSaver) return;
  if (!gameSaver->HasCurrentSave()) gameSaver->LoadGame();
  // A tie writes nothing: with a best of 9, a score of 9 returns here and 10 is saved.
  if (gameSaver->CurrentSave().HighestScore >= _score) return;
  gameSaver->SaveGame(SaveGameData{_score});
}

void GameMode::RestartGame() { StartRoutine(RestartGameRoutine()); }

engine::Routine GameMode::RestartGameRoutine() {
  if (particleEffect) particleEffect->SetActive(false);
  // Waits until the cover is opaque, so the jump back to the start positions is not seen.
  if (fadeScreen) co_await fadeScreen->FadeIn(fadeTime, fadeColor);
  ResetRun();
  if (fadeScreen) co_await fadeScreen->FadeOut(fadeTime, fadeColor);
  if (particleEffect) particleEffect->SetActive(true);
}

void GameMode::PauseGame() {
  engine::Time::SetTimeScale(0);
  if (screenController) screenController->ShowPauseHud();
}

void GameMode::ResumeGame() {
  engine::Time::SetTimeScale(1);
  if (screenController) screenController->ShowInGameHud();
}

void GameMode::QuitGame() { engine::Application::Quit(); }

}  // namespace vantry
