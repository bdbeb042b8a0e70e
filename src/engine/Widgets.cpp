/*
 * Works out what the widgets inherit from the objects above them: position relative to the canvas,
 * combined group alpha, and whether presses are allowed. These are found by walking the parents at
 * the time of the call, so a change to a group or a parent needs no notification. Text keeps its
 * shortened form between calls, and VerticalLayout writes its children's positions when Arrange
 * runs.
 */
#include "engine/Widgets.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/TextLayout.h"

namespace vantry::engine {

namespace {
// Position of `object` relative to the canvas above it, in canvas units.
Vec2 CanvasPosition(const GameObject& object) {
  // The walk begins at the object itself, so an object that carries the canvas is at {0, 0}.
  for (const GameObject* o = &object; o; o = o->Parent())
    if (o->GetComponent<Canvas>()) return object.WorldPosition() - o->WorldPosition();
  return object.WorldPosition();
}
}  // namespace

Box CanvasRectOf(const GameObject& object) {
  Vec2 scale = object.WorldScale();
  return Box{CanvasPosition(object), {object.transform.size.x * scale.x, object.transform.size.y * scale.y}};
}

Box Widget::CanvasRect() const { return CanvasRectOf(Object()); }

const std::string& Text::Shown() const {
  if (!elide) return text;
  const float width = CanvasRect().size.x;
  // `_shownWidth` starts at -1, so a box of ordinary width is measured on the first call.
  if (text != _shownSource || width != _shownWidth || fontSize != _shownFontSize || bold != _shownBold) {
    _shown = TextLayout::Elide(text, fontSize, bold, width);
    _shownSource = text;
    _shownWidth = width;
    _shownFontSize = fontSize;
    _shownBold = bold;
  }
  return _shown;
}

float Widget::GroupAlpha() const {
  float a = 1;
  // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
  for (const GameObject* o = &Object(); o; o = o->Parent())
    if (auto* g = o->GetComponent<CanvasGroup>()) a *= g->alpha;
  return a;
}

bool Widget::GroupInteractable() const {
  for (const GameObject* o = &Object(); o; o = o->Parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

bool Widget::GroupBlocksRaycasts() const {
  for (const GameObject* o = &Object(); o; o = o->Parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return false;
  return true;
}

bool Button::IsInteractable() const {
  if (!interactable) return false;
  for (const GameObject* o = &Object(); o; o = o->Parent())
    if (auto* g = o->GetComponent<CanvasGroup>(); g && !g->interactable) return false;
  return true;
}

bool Button::Press() {
  if (Object().Destroyed() || !Object().ActiveInHierarchy() || !IsInteractable()) return false;
  auto listeners = _listeners;  // a listener may change the list
  for (auto& l : listeners) l();
  return true;
}

void VerticalLayout::Arrange() {
  if (beforeArrange) beforeArrange();
  // With a height of 200, paddingTop 10 and spacing 8, `top` starts at 90; a child 40 high is
  // centred at 70 and the next one starts at 42.
  float top = Object().transform.size.y / 2 - paddingTop;
  auto place = [&](GameObject* child) {
    if (!child->ActiveSelf() || child->Destroyed()) return;
    float h = child->transform.size.y * child->transform.localScale.y;
    child->transform.localPosition = {0, top - h / 2};
    top -= h + spacing;
  };
  const auto& children = Object().Children();
  if (lastOnTop)
    for (auto it = children.rbegin(); it != children.rend(); ++it) place(*it);
  else
    for (GameObject* child : children) place(child);
}

float VerticalLayout::ContentHeight() const {
  float height = paddingTop;
  int count = 0;
  for (GameObject* child : Object().Children()) {
    if (!child->ActiveSelf() || child->Destroyed()) continue;
    height += child->transform.size.y * child->transform.localScale.y;
    ++count;
  }
  // Spacing lies between children only, so an empty layout is just paddingTop high.
  return height + spacing * static_cast<float>(std::max(0, count - 1));
}

}  // namespace vantry::engine
