#pragma once
// Autopilot: flies the character for demos, benchmarks and end-to-end runs. While on, it presses the
// space key (through the engine's input, so locked input stays locked) in frames where the character
// sinks below its aim in the next gap. It must run before the character's controller in a frame: create
// its object before the character's. As a demo it also presses play after `demoPause` seconds on the
// start screen, and restart the same time after the character has landed on the game-over screen.

#include "engine/Component.h"

namespace vantry {

class EndlessPipeGenerator;
class GameMode;
class PlayerController;
class ScreenController;

class Autopilot : public engine::Component {
 public:
  bool on = false;
  PlayerController* player = nullptr;
  EndlessPipeGenerator* generator = nullptr;
  float pipeHalfWidth = 0.65f;          // world units: a gap counts as passed once the character is this far past it
  float aimAboveBottom = 0.38f;         // fraction of the gap above its bottom edge that the character aims at
  float cruiseHeight = 0.0f;            // world units: the aim when no gap is ahead
  ScreenController* screens = nullptr;  // optional: with the game mode, enables the demo loop
  GameMode* gameMode = nullptr;
  float demoPause = 1.5f;  // seconds of scaled game time before play or restart

  // The height the character aims at now, world units.
  float AimHeight() const;
  void Update() override;
  int Flaps() const { return _flaps; }

 private:
  void RunDemo();
  int _flaps = 0;
  float _idle = 0;  // seconds spent on a screen that waits for a button
};

}  // namespace vantry
