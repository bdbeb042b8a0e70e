#include "game/FadeScreen.h"

#include <memory>
#include <utility>

#include "engine/Scene.h"
#include "engine/Tweens.h"
#include "engine/Widgets.h"

namespace vantry {

engine::Routine FadeScreen::Animate(float from, float to, float seconds) {
  auto done = std::make_shared<bool>(false);
  engine::Image* image = fadeImage;
  engine::Tweens::Float(
      *image, from, to, seconds, [image](float a) { image->color.a = a; }, [done] { *done = true; });
  // Named, not braced inside the co_await: g++ 12 destroys such a temporary twice.
  engine::WaitUntil finished{[done] { return *done; }};
  co_await std::move(finished);
}

engine::Routine FadeScreen::FadeIn(float fadeTime, engine::Color fadeColor) {
  if (!fadeImage) co_return;
  fadeImage->enabled = true;
  fadeImage->color = {fadeColor.r, fadeColor.g, fadeColor.b, 0};
  co_await Animate(0, 1, fadeTime);
}

engine::Routine FadeScreen::FadeOut(float fadeTime, engine::Color fadeColor) {
  if (!fadeImage) co_return;
  fadeImage->enabled = true;
  fadeImage->color = {fadeColor.r, fadeColor.g, fadeColor.b, 1};
  co_await Animate(1, 0, fadeTime);
  fadeImage->enabled = false;
}

engine::Routine FadeScreen::Flash() {
  // Both halves run on this object, so they go on even if the caller's object is hidden meanwhile.
  engine::Scene* scene = &GetScene();
  engine::RoutineId in = StartRoutine(FadeIn(FlashTime, FlashColor));
  engine::WaitUntil inDone{[scene, in] { return !scene->IsRoutineRunning(in); }};
  co_await std::move(inDone);
  engine::RoutineId out = StartRoutine(FadeOut(FlashTime, FlashColor));
  engine::WaitUntil outDone{[scene, out] { return !scene->IsRoutineRunning(out); }};
  co_await std::move(outDone);
}

}  // namespace vantry
