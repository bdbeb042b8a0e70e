#pragma once
// Medal: one entry of the medal table — its picture and the lowest score that earns it.

#include <cstdint>
#include <memory>

namespace vantry::engine {
class Texture;
}

namespace vantry {

struct Medal {
  std::shared_ptr<engine::Texture> Renderer;  // the medal's sprite
  std::int32_t MinPointsRequired = 0;

  // −1 when this medal needs more points than `other`, otherwise 1 (never 0): higher requirements first.
  int CompareTo(const Medal& other) const { return MinPointsRequired > other.MinPointsRequired ? -1 : 1; }
};

}  // namespace vantry
