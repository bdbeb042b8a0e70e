#pragma once
// PlayerParameters: how the character moves in one phase of the game (waiting, running, game over).
// The game mode swaps the set in force; the values of each set are scene data chosen in app/.

namespace vantry {

struct PlayerParameters {
  float FlapSpeed = 2.5f;          // world units per second: vertical speed set by a flap
  float ForwardSpeed = 0;          // world units per second while alive
  float Gravity = 0;               // world units per second squared, downward
  float FallingRotationAngle = 0;  // degrees: lowest tilt while falling (the lower clamp)
  float FallingRotationSpeed = 0;  // degrees per second the nose turns down while not rising
  float FlapRotation = 0;          // degrees: tilt set by a flap, and the upper clamp of the fall
};

}  // namespace vantry
