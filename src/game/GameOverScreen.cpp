#include "game/GameOverScreen.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <string>

#include "engine/GameObject.h"
#include "engine/Tweens.h"
#include "engine/Widgets.h"
#include "game/AudioFX.h"
#include "game/FadeScreen.h"
#include "game/GameMode.h"
#include "game/GameSaver.h"
#include "game/MedalHud.h"

namespace vantry {

void GameOverScreen::OnEnable() {
  UpdateHud();
  if (fadeScreen) StartRoutine(fadeScreen->Flash());
  StartRoutine(ShowUIRoutine());
}

void GameOverScreen::UpdateHud() {
  std::int32_t score = gameMode ? gameMode->Score() : 0;
  // The game mode stores a new best just after showing this screen, so the larger of the two is the best.
  std::int32_t best = std::max(score, gameSaver ? gameSaver->CurrentSave().HighestScore : 0);
  if (medalHud) medalHud->HandleScore(score);
  if (scoreText) scoreText->text = std::to_string(score);
  if (highScoreText) highScoreText->text = std::to_string(best);
}

engine::Routine GameOverScreen::ShowUIRoutine() {
  if (!gameOverContainer) co_return;
  engine::CanvasGroup* group = gameOverContainer;
  group->alpha = 0;
  group->blocksRaycasts = false;
  group->interactable = false;
  auto done = std::make_shared<bool>(false);
  engine::Tweens::Alpha(*group, 1, gameOverAnimationTime, [done] { *done = true; });
  // Alpha and scale on different anchors: a second tween on the group itself would end the first.
  engine::GameObject* panel = &group->Object();
  panel->transform.localScale = {0.6f, 0.6f};
  engine::Tweens::Float(*this, 0.6f, 1, 0.35f, [panel](float k) { panel->transform.localScale = {k, k}; });
  if (statsMoveAudio) statsMoveAudio->PlayAudio();
  engine::WaitUntil shown{[done] { return *done; }};  // named: see FadeScreen::Animate
  co_await std::move(shown);
  group->blocksRaycasts = true;
  group->interactable = true;
}

void GameOverScreen::Restart() {
  if (gameMode) gameMode->StartRoutine(gameMode->RestartGameRoutine());
}

void GameOverScreen::Quit() {
  if (gameMode) gameMode->QuitGame();
}

}  // namespace vantry
