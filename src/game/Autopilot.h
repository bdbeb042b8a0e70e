#pragma once
// Autopilot: flies the character for demos, benchmarks and end-to-end runs. While on, it presses the
// space key (through the engine's input, so locked input stays locked) in frames where the character
// sinks below its aim in the next gap. It must run before the character's controller in a frame: create
// its object before the character's.

#include "engine/Component.h"

namespace vantry {

class EndlessPipeGenerator;
class PlayerController;

class Autopilot : public engine::Component {
 public:
  bool on = false;
  PlayerController* player = nullptr;
  EndlessPipeGenerator* generator = nullptr;
  float pipeHalfWidth = 0.65f;  // world units: a gap counts as passed once the character is this far past it
  float aimAboveBottom = 0.38f;  // fraction of the gap above its bottom edge that the character aims at
  float cruiseHeight = 0.0f;     // world units: the aim when no gap is ahead

  // The height the character aims at now, world units.
  float AimHeight() const;
  void Update() override;
  int Flaps() const { return _flaps; }

 private:
  int _flaps = 0;
};

}  // namespace vantry
