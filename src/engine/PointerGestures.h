#pragma once
// PointerGestures: turns the frame's pointer events into presses on buttons, drags of scroll views and
// swipe areas, and wheel steps. Main thread only; the engine owns one and runs it in the input phase.
//
// A press picks the widget under it (an open modal panel's backdrop catches everything outside the
// panel). Until it moves more than TapSlop canvas units it is a tap: the button under it is held (drawn
// darker) and pressed on release. Past the slop it becomes a drag of the nearest drag target above the
// pressed widget that takes the drag's main axis (not looking past a modal panel), and no button is
// pressed; on release the target gets the pointer's speed over the last tenth of a second, for a fling.
// A press that lands on an interface widget sets Input::SetOverInterface, so the game does not also
// take it as a flap.

#include <deque>
#include <memory>

#include "engine/Geometry.h"
#include "engine/Input.h"

namespace vantry::engine {

class Button;
class DragTarget;
class GameObject;
class ModalPanel;
class Scene;

class PointerGestures {
 public:
  static constexpr float TapSlop = 18;  // canvas units

  // Handles Input::PointerEvents() on `scene`, drawn into an output of `width` × `height` pixels.
  void Process(Scene& scene, int width, int height);
  void Handle(Scene& scene, const PointerEvent& event, int width, int height);
  bool Dragging() const { return _target != nullptr; }

 private:
  void Down(Scene& scene, const PointerEvent& event, int width, int height);
  void Move(const PointerEvent& event);
  void Up(const PointerEvent& event);
  void Wheel(Scene& scene, const PointerEvent& event, int width, int height);
  void Release();
  Vec2 ToCanvas(Vec2 pixels) const { return {pixels.x / _pixelsPerUnit, -pixels.y / _pixelsPerUnit}; }
  Button* LiveButton() const;

  struct Sample {
    double time;
    Vec2 at;
  };
  bool _down = false;
  bool _moved = false;
  Vec2 _start, _last;
  float _pixelsPerUnit = 1;
  std::deque<Sample> _samples;
  // What the press landed on; each with its component's life token, as the scene may free it meanwhile.
  GameObject* _pressed = nullptr;
  std::weak_ptr<void> _pressedLife;
  Button* _button = nullptr;
  std::weak_ptr<void> _buttonLife;
  ModalPanel* _backdrop = nullptr;
  std::weak_ptr<void> _backdropLife;
  DragTarget* _target = nullptr;
  std::weak_ptr<void> _targetLife;
};

}  // namespace vantry::engine
