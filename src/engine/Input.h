#pragma once
// Input: what the player did this frame, filled by the back end in the input phase. Main thread only.
// Positions are in window pixels, origin top left.

#include "engine/Geometry.h"

namespace vantry::engine {

class Input {
 public:
  // Pointer button 0 pressed, or a touch began, this frame.
  static bool PointerPressedThisFrame() { return _pointerPressed; }
  static Vec2 PointerPosition() { return _pointer; }
  static bool SpacePressedThisFrame() { return _spacePressed; }
  // The press this frame landed on an interface widget that takes pointer presses.
  static bool PointerOverInterface() { return _overInterface; }

  // ---- for back ends and automation ----
  static void BeginFrame() { _pointerPressed = _spacePressed = _overInterface = false; }
  static void PressPointer(Vec2 at) {
    _pointerPressed = true;
    _pointer = at;
  }
  static void PressSpace() { _spacePressed = true; }
  static void SetOverInterface(bool over) { _overInterface = over; }

 private:
  static inline bool _pointerPressed = false;
  static inline bool _spacePressed = false;
  static inline bool _overInterface = false;
  static inline Vec2 _pointer;
};

}  // namespace vantry::engine
