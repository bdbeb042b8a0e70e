/*
 * Keeps the running tweens in one shared list and advances them by the time handed to Step. Alpha,
 * Scale and Float append an entry whose closure writes the interpolated value; Step puts the
 * unfinished entries back and then calls the completions of the finished ones.
 */
#include "engine/Tweens.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Widgets.h"

namespace vantry::engine {

std::vector<Tweens::Tween>& Tweens::All() {
  static std::vector<Tween> tweens;
  return tweens;
}

void Tweens::Alpha(CanvasGroup& group, float to, float seconds, Done done) {
  // Ends earlier tweens of this component first, so that two do not write one field; the new one
  // starts from the alpha they had reached.
  Kill(group);
  float from = group.alpha;
  CanvasGroup* g = &group;
  All().push_back(Tween{group.LifeToken(), &group, [g, from, to](float t) { g->alpha = from + (to - from) * t; }, 0,
                        seconds, std::move(done)});
}

void Tweens::Scale(Component& anchor, Vec2 to, float seconds, Done done) {
  Kill(anchor);
  GameObject* o = &anchor.Object();
  Vec2 from = o->transform.localScale;
  All().push_back(Tween{anchor.LifeToken(), &anchor,
                        [o, from, to](float t) { o->transform.localScale = from + (to - from) * t; }, 0, seconds,
                        std::move(done)});
}

void Tweens::Float(Component& anchor, float from, float to, float seconds, std::function<void(float)> apply,
                   Done done) {
  All().push_back(Tween{anchor.LifeToken(), &anchor,
                        [from, to, apply = std::move(apply)](float t) { apply(from + (to - from) * t); }, 0, seconds,
                        std::move(done)});
}

void Tweens::Kill(const Component& target) {
  std::erase_if(All(), [&](const Tween& t) { return t.target == &target; });
}

void Tweens::Step(float dt) {
  // Moved out so that an `apply` that starts a tween appends to the emptied list, not to the
  // vector being walked.
  auto running = std::move(All());
  All().clear();
  std::vector<Done> finished;
  for (auto& t : running) {
    if (t.life.expired()) continue;
    t.elapsed += dt;
    float k = t.duration > 0 ? std::min(1.0f, t.elapsed / t.duration) : 1.0f;
    t.apply(k);
    if (k >= 1) {
      if (t.done) finished.push_back(std::move(t.done));
    } else {
      All().push_back(std::move(t));
    }
  }
  // Completions wait until the list is whole again, so one may start the next tween.
  for (auto& d : finished) d();
}

std::size_t Tweens::Count() { return All().size(); }

}  // namespace vantry::engine
