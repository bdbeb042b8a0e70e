/*
 * Follows one pointer from press to release and decides whether it was a tap or a drag. Down picks
 * what lies under the pointer and fixes the canvas scale for the whole gesture; Move switches to a
 * drag once past the slop; Up delivers the outcome, and Release clears the state. Objects can be
 * freed between events, so a kept pointer is used only after its life token has been checked.
 * Wheel steps stand apart and pick their own target each time.
 */
#include "engine/PointerGestures.h"

#include <cmath>

#include "engine/DragTarget.h"
#include "engine/GameObject.h"
#include "engine/ModalPanel.h"
#include "engine/ScenePainter.h"
#include "engine/Widgets.h"

namespace vantry::engine {

namespace {

constexpr double VelocityWindow = 0.1;  // seconds of motion the release speed is taken over

// The nearest active drag target on `object` or above it that takes `accepts`, not past a modal panel.
template <class Accepts>
DragTarget* FindTarget(GameObject* object, Accepts accepts) {
  for (GameObject* o = object; o; o = o->Parent()) {
    // An inactive or destroyed object anywhere on the way up ends the search, even if a target
    // above it would accept.
    if (o->Destroyed() || !o->ActiveInHierarchy()) return nullptr;
    for (auto& c : o->Components())
      if (auto* t = dynamic_cast<DragTarget*>(c.get()); t && t->enabled && accepts(*t)) return t;
    // Checked after the panel's own components, so a drag target on the panel object itself can
    // still be found.
    if (o->GetComponent<ModalPanel>()) return nullptr;
  }
  return nullptr;
}

}  // namespace

void PointerGestures::Process(Scene& scene, int width, int height) {
  for (const PointerEvent& e : Input::PointerEvents()) Handle(scene, e, width, height);
}

void PointerGestures::Handle(Scene& scene, const PointerEvent& e, int width, int height) {
  switch (e.kind) {
    case PointerEventKind::Down: Down(scene, e, width, height); break;
    case PointerEventKind::Move: Move(e); break;
    case PointerEventKind::Up: Up(e); break;
    case PointerEventKind::Wheel: Wheel(scene, e, width, height); break;
  }
}

Button* PointerGestures::LiveButton() const {
  // The token is tested before the pointer is followed; a button marked destroyed but not yet
  // freed is refused too.
  if (!_button || _buttonLife.expired() || _button->Object().Destroyed()) return nullptr;
  return _button;
}

void PointerGestures::Release() {
  if (Button* b = LiveButton()) b->held = false;
  _down = _moved = false;
  _pressed = nullptr;
  _button = nullptr;
  _backdrop = nullptr;
  _target = nullptr;
  _samples.clear();
}

void PointerGestures::Down(Scene& scene, const PointerEvent& e, int width, int height) {
  // A second press without a release (a lost event): the first one ends without effect.
  if (_down) {
    if (_target && !_targetLife.expired()) _target->EndDrag({0, 0});
    Release();
  }
  _down = true;
  _start = _last = e.at;
  _samples.push_back({e.time, e.at});
  ScenePainter::Hit hit = ScenePainter::Pick(scene, e.at, width, height);
  _pixelsPerUnit = 1;
  if (hit.widget) {
    _pixelsPerUnit = ScenePainter::PixelsPerUnit(*hit.widget, width, height);
    _pressed = &hit.widget->Object();
    _pressedLife = hit.widget->LifeToken();
    if (auto* button = _pressed->GetComponentInParent<Button>(); button && button->IsInteractable()) {
      _button = button;
      _buttonLife = button->LifeToken();
      button->held = true;
    }
  } else if (hit.backdrop) {
    _pixelsPerUnit = ScenePainter::PixelsPerUnit(*hit.backdrop, width, height);
    _backdrop = hit.backdrop;
    _backdropLife = hit.backdrop->LifeToken();
  }
  // Keeps ToCanvas from dividing by zero or flipping directions.
  if (_pixelsPerUnit <= 0) _pixelsPerUnit = 1;
  if (hit.Any()) Input::SetOverInterface(true);
}

void PointerGestures::Move(const PointerEvent& e) {
  if (!_down) return;
  _samples.push_back({e.time, e.at});
  while (_samples.size() > 2 && e.time - _samples.front().time > VelocityWindow) _samples.pop_front();
  if (!_moved) {
    Vec2 total = e.at - _start;
    // At 2 pixels per unit the slop is 36 pixels, measured straight from the press point.
    if (std::hypot(total.x, total.y) <= TapSlop * _pixelsPerUnit) return;
    _moved = true;
    if (Button* b = LiveButton()) b->held = false;
    // Dropped even when no drag target is found, so a press that wandered off does nothing on
    // release.
    _button = nullptr;
    DragAxis axis = std::fabs(total.x) > std::fabs(total.y) ? DragAxis::Horizontal : DragAxis::Vertical;
    if (_pressed && !_pressedLife.expired())
      _target = FindTarget(_pressed, [axis](const DragTarget& t) { return t.TakesDrag(axis); });
    if (_target) {
      _targetLife = _target->LifeToken();
      _target->BeginDrag();
      _last = _start;  // the content catches up with the whole way moved so far
    }
  }
  if (_target && !_targetLife.expired()) _target->Drag(ToCanvas(e.at - _last));
  _last = e.at;
}

void PointerGestures::Up(const PointerEvent& e) {
  if (!_down) return;
  // Takes in the release position first, so travel since the last move can still start or extend a
  // drag and counts in the speed.
  Move(e);
  if (_target && !_targetLife.expired()) {
    Vec2 velocity;
    const Sample& first = _samples.front();
    // Samples with nearly equal times leave the velocity at zero instead of dividing by almost
    // nothing. For example, 30 pixels right in 0.1 s at 2 pixels per unit gives 150 units per
    // second.
    if (double dt = e.time - first.time; dt > 1e-4)
      velocity = ToCanvas((e.at - first.at) * static_cast<float>(1.0 / dt));
    _target->EndDrag(velocity);
  } else if (!_moved) {
    if (Button* b = LiveButton()) {
      b->held = false;
      b->Press();
    } else if (_backdrop && !_backdropLife.expired() && _backdrop->onBackdropPressed) {
      _backdrop->onBackdropPressed();
    }
  }
  // Runs after the callbacks, which may have destroyed the button; LiveButton checks it again
  // before `held` is touched.
  Release();
}

void PointerGestures::Wheel(Scene& scene, const PointerEvent& e, int width, int height) {
  ScenePainter::Hit hit = ScenePainter::Pick(scene, e.at, width, height);
  if (!hit.widget) return;
  if (DragTarget* t = FindTarget(&hit.widget->Object(), [](const DragTarget& d) { return d.TakesWheel(); }))
    t->Wheel(e.dy);
}

}  // namespace vantry::engine
