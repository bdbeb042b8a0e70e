#pragma once
// MedalHud: shows the medal a score earns, or hides the image when none is earned.

#include <cstdint>

#include "engine/Component.h"

namespace vantry::engine {
class Image;
}

namespace vantry {

class MedalParamatersHandler;

class MedalHud : public engine::Component {
 public:
  MedalParamatersHandler* medalHandler = nullptr;
  engine::Image* renderer = nullptr;

  void HandleScore(std::int32_t score);
};

}  // namespace vantry
