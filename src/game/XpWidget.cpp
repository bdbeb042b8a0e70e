/*
 * Turns an experience total into a level, a slider range and two texts, and animates the total
 * upwards. The handlers, Start and the routine share _shownXp, the next value to draw: a restarted
 * count goes on from it. The target is read once per AnimateXp call, so a later total needs
 * another call.
 */
#include "game/XpWidget.h"

#include <string>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"
#include "game/GameLinks.h"
#include "services/MessageRouter.h"
#include "services/Messages.h"
#include "services/ServiceFactory.h"

namespace vantry {

std::uint64_t XpWidget::GetNextLevelXp(int currentLevel) { return ((std::uint64_t{1} << (currentLevel + 1)) - 1) * 5; }

// Adding 1 to xp / 5 turns the limits 5, 15 and 35 into 2, 4 and 8, and the shifts count the
// power: xp 14 gives 3 and level 1, xp 15 gives 4 and level 2.
int XpWidget::LevelOf(std::uint64_t xp) {
  std::uint64_t n = xp / 5 + 1;
  int level = 0;
  while (n >>= 1) ++level;
  return level;
}

void XpWidget::Start() {
  if (auto router = ServiceFactory::Instance().Resolve<MessageRouter>()) {
    router->AddHandler(Handler<NewHighscoreLoadedMessage>::Bind(this, &XpWidget::OnNewHighscoreLoadedMessage));
    router->AddHandler(Handler<NftLoadingFinishedMessage>::Bind(this, &XpWidget::OnNftLoadingFinishedMessage));
  }
  if (!AnimateAtStart) _shownXp = GameLinks::Main().TotalScore();
  AnimateXp();
}

void XpWidget::AnimateXp() {
  if (!Object().ActiveInHierarchy()) return;
  // Two routines at once would both advance _shownXp, so the running one is stopped first.
  if (_animationRoutine) {
    StopRoutine(_animationRoutine);
    _animationRoutine = 0;
  }
  _animationRoutine = StartRoutine(AnimateXpRoutine(0, GameLinks::Main().TotalScore()));
}

engine::Routine XpWidget::AnimateXpRoutine(std::uint32_t /*xp*/, std::uint32_t newXp) {
  // Each step is due 0.04 s after the previous one was due, not after the frame that ran it, so frames of
  // 1/60 s still give 25 steps a second.
  double due = engine::Time::Now();
  while (_shownXp <= newXp) {
    SetData(_shownXp);
    due += StepSeconds;
    engine::WaitUntil beat{[due] { return engine::Time::Now() >= due - 1e-6; }};  // named: see FadeScreen::Animate
    co_await std::move(beat);
    if (_shownXp == UINT32_MAX) break;  // the count cannot pass the largest total
    ++_shownXp;
  }
}

void XpWidget::SetData(std::uint32_t xp) {
  int level = LevelOf(xp);
  // Level 0 has no lower level to take a limit from. For xp 20 the level is 2, the range 15 to 35,
  // and the texts read "5 / 20" and "3".
  std::uint64_t min = level == 0 ? 0 : GetNextLevelXp(level - 1);
  std::uint64_t max = GetNextLevelXp(level);
  if (XPSlider) {
    XPSlider->minValue = static_cast<float>(min);
    XPSlider->maxValue = static_cast<float>(max);
    XPSlider->value = static_cast<float>(xp);
  }
  if (XpText) XpText->text = std::to_string(xp - min) + " / " + std::to_string(max - min);
  if (LevelText) LevelText->text = std::to_string(level + 1);
}

void XpWidget::OnNewHighscoreLoadedMessage(const NewHighscoreLoadedMessage&) { AnimateXp(); }

void XpWidget::OnNftLoadingFinishedMessage(const NftLoadingFinishedMessage&) {
  if (!AnimateAtStart) _shownXp = GameLinks::Main().TotalScore();
}

}  // namespace vantry
