#include "engine/Random.h"

namespace vantry::engine {

std::mt19937& Random::Generator() {
  static std::mt19937 generator{5489u};
  return generator;
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // The raw draw is in [0, 2^32 - 1]; dividing by the top value reaches both ends exactly.
  double unit = static_cast<double>(Generator()()) / static_cast<double>(std::mt19937::max());
  return static_cast<float>(static_cast<double>(min) + (static_cast<double>(max) - min) * unit);
}

}  // namespace vantry::engine
