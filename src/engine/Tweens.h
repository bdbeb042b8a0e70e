#pragma once
// Tweens: linear animations of a canvas group's alpha or an object's scale over seconds of scaled game
// time, advanced by the engine after the late updates. A tween whose target is freed ends silently.
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/Geometry.h"

namespace vantry::engine {

class CanvasGroup;
class Component;

class Tweens {
 public:
  using Done = std::function<void()>;
  static void Alpha(CanvasGroup& group, float to, float seconds, Done done = {});
  // Scales the object that carries `anchor`.
  static void Scale(Component& anchor, Vec2 to, float seconds, Done done = {});
  // Animates any float of `anchor` from `from` to `to`, handing each value to `apply`. Unlike Alpha and
  // Scale it does not end earlier tweens of `anchor`, so every waiter on a completion is answered.
  static void Float(Component& anchor, float from, float to, float seconds, std::function<void(float)> apply,
                    Done done = {});
  // Ends the tweens of `target` where they stand, without their completions.
  static void Kill(const Component& target);
  static void Step(float dt);
  static std::size_t Count();

 private:
  struct Tween {
    std::weak_ptr<void> life;
    const Component* target;
    std::function<void(float)> apply;  // 0..1
    float elapsed, duration;
    Done done;
  };
  static std::vector<Tween>& All();
};

}  // namespace vantry::engine
