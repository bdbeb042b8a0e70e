#pragma once
// Input: what the player did this frame, filled by the back end in the input phase. Main thread only.
// Positions are in window pixels, origin top left.
//
// Two views of the same pointer: the per-frame flags the game reads (a press began this frame), and the
// ordered pointer events (press, move, release, wheel) that PointerGestures turns into taps, drags and
// scrolling on the interface. A back end reports a mouse or the first finger of a touch the same way.

#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/SecretText.h"

namespace vantry::engine {

enum class PointerEventKind { Down, Move, Up, Wheel };

struct PointerEvent {
  PointerEventKind kind = PointerEventKind::Down;
  Vec2 at;          // window pixels
  float dy = 0;     // Wheel only: notches, positive = away from the player (towards the top of a list)
  double time = 0;  // seconds on the back end's clock; only differences are used
};

class Input {
 public:
  // Pointer button 0 pressed, or a touch began, this frame.
  static bool PointerPressedThisFrame() { return _pointerPressed; }
  static Vec2 PointerPosition() { return _pointer; }
  static bool SpacePressedThisFrame() { return _spacePressed; }
  // The press this frame landed on an interface widget that takes pointer presses.
  static bool PointerOverInterface() { return _overInterface; }
  // This frame's pointer events for the interface, in order.
  static const std::vector<PointerEvent>& PointerEvents() { return _events; }
  // Text typed this frame (UTF-8), with the keys that edit it as characters: '\b' for backspace and '\n'
  // for enter. The focused text field takes it. It may be a password: wiped at the next frame's start.
  static const std::string& TypedText() { return _typed.Text(); }

  // ---- for back ends and automation ----
  static void BeginFrame() {
    _pointerPressed = _spacePressed = _overInterface = false;
    _events.clear();
    _typed.Clear();
  }
  static void AddTypedText(std::string_view text) { _typed.Append(text); }
  // A press the game sees but the interface does not (the headless back end's plain tap).
  static void PressPointer(Vec2 at) {
    _pointerPressed = true;
    _pointer = at;
  }
  // A pointer event for the interface; a Down also counts as this frame's press.
  static void AddPointerEvent(const PointerEvent& event) {
    if (event.kind == PointerEventKind::Down) PressPointer(event.at);
    if (event.kind != PointerEventKind::Wheel) _pointer = event.at;
    _events.push_back(event);
  }
  static void PressSpace() { _spacePressed = true; }
  static void SetOverInterface(bool over) { _overInterface = over; }

 private:
  static inline bool _pointerPressed = false;
  static inline bool _spacePressed = false;
  static inline bool _overInterface = false;
  static inline Vec2 _pointer;
  static inline std::vector<PointerEvent> _events;
  static inline SecretText _typed;
};

}  // namespace vantry::engine
