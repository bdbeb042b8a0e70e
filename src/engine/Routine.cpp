/*
 * Steps a coroutine once a frame and resumes it when Ready finds the wait stored in its promise
 * over; a child routine is stepped through its parent in the same way.
 */
#include "engine/Routine.h"

namespace vantry::engine {

bool Routine::Ready(float dt) {
  auto& p = _handle.promise();
  bool sameFrame = p.frameSet == Time::FrameCount();
  return std::visit(
      [&](auto& w) -> bool {
        using W = std::decay_t<decltype(w)>;
        if constexpr (std::is_same_v<W, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<W, SecondsLeft>) {
          if (sameFrame) return false;
          // A wait of 0.05 s at 0.02 s a frame leaves 0.03, 0.01, then -0.01, and ends in the
          // third frame.
          w.remaining -= dt;
          return w.remaining <= 0;
        } else if constexpr (std::is_same_v<W, Frame>) {
          return !sameFrame;
        } else if constexpr (std::is_same_v<W, Until>) {
          return !sameFrame && w.condition();
        } else {
          if (sameFrame) return false;
          return w.routine->Step(dt);
        }
      },
      p.wait);
}

bool Routine::Step(float dt) {
  if (Done()) return true;
  if (!_started) {
    _started = true;
    _handle.resume();
    return _handle.done();
  }
  if (!Ready(dt)) return false;
  _handle.resume();
  return _handle.done();
}

}  // namespace vantry::engine
