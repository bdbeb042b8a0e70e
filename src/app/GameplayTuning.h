#pragma once
// GameplayTuning: the editor-set values of the flying game — the camera, the character's three sets of
// flight parameters, the pipe course and the ground — in one place (world units, seconds of scaled game
// time).

#include "game/PlayerParameters.h"

namespace vantry::app::gameplay::tuning {

constexpr float CameraHalfHeight = 6.4f;  // world units; the camera's orthographic size
constexpr float CameraLead = 1.2f;        // the rig sits this far ahead of the character
constexpr float ViewWidth = 7.2f;         // world units at 9:16

// The run: a flap lifts about 1.05 units over 0.31 s; pairs 4.2 apart pass every 1.4 s.
inline PlayerParameters Running() {
  PlayerParameters p;
  p.FlapSpeed = 6.6f;
  p.ForwardSpeed = 3.0f;
  p.Gravity = 21;
  p.FallingRotationAngle = -75;
  p.FallingRotationSpeed = 300;
  p.FlapRotation = 24;
  return p;
}
// Waiting: the controller is off, so only the type's defaults matter.
inline PlayerParameters Waiting() { return PlayerParameters{}; }
// After death: a heavier straight drop with the nose turning fully down.
inline PlayerParameters GameOver() {
  PlayerParameters p;
  p.FlapSpeed = 0;
  p.Gravity = 26;
  p.FallingRotationAngle = -90;
  p.FallingRotationSpeed = 520;
  p.FlapRotation = 24;
  return p;
}

constexpr float PipeLength = 20;   // world units: long enough that nobody flies over or under a pair
constexpr float PipeWidth = 1.3f;  // world units (the cap; the body is a little narrower)
constexpr float PipeHitWidth = 1.18f;
constexpr float FirstPipeX = 7;
constexpr float PipeSpacing = 4.2f;
// The bottom pipe's own y (its centre); its anchor, the top of the pipe, is half a length higher: -3.2..1.2.
constexpr float MinBottomY = -3.2f - PipeLength / 2, MaxBottomY = 1.2f - PipeLength / 2;
constexpr float MinGap = 3.0f, MaxGap = 3.7f;
constexpr float DestroyBehind = 4.5f;                                 // off screen to the left
constexpr float GroundY = -5.6f, GroundWidth = 12, GroundHeight = 2;  // top at -4.6
constexpr float GroundTolerance = 9;
constexpr float PlayerHitSize = 0.6f;
constexpr float WaitBeforeRun = 1.0f;  // seconds on the "get ready" screen

}  // namespace vantry::app::gameplay::tuning
