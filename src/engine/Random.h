#pragma once
// Random: the engine's global generator of uniform draws. It is seedable, so a run whose other inputs are
// fixed (headless fixed steps, scripted taps) can be replayed exactly. Main thread only.

#include <cstdint>
#include <random>

namespace vantry::engine {

class Random {
 public:
  // Restarts the sequence; the same seed gives the same draws on every platform (mt19937 is specified).
  static void Seed(std::uint32_t seed) { Generator().seed(seed); }
  // A uniform float in [min, max], both ends included; `min` when max <= min.
  static float Range(float min, float max);

 private:
  static std::mt19937& Generator();
};

}  // namespace vantry::engine
