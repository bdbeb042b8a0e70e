/*
 * Keeps a scroll offset and turns it into positions for the content and the bar. Drag, Wheel,
 * ScrollTo and the fling in Update change the offset and reset `_still`, which drives the bar's
 * fading; Place then applies both. EndDrag just leaves a speed for the next Update to use.
 */
#include "engine/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Widgets.h"

namespace vantry::engine {

float ScrollView::ContentHeight() const {
  if (!content) return 0;
  if (auto* layout = content->GetComponent<VerticalLayout>()) return layout->ContentHeight();
  return content->transform.size.y;
}

float ScrollView::MaxOffset() const { return std::max(0.0f, ContentHeight() - Object().transform.size.y); }

void ScrollView::ScrollTo(float offset) {
  _velocity = 0;
  _offset = std::clamp(offset, 0.0f, MaxOffset());
  Moved();
  Place();
}

void ScrollView::Place() {
  if (!content) return;
  float view = Object().transform.size.y;
  float height = ContentHeight();
  float max = std::max(0.0f, height - view);
  // Clamped again because the content may have shrunk since the offset was set.
  _offset = std::clamp(_offset, 0.0f, max);
  if (content->GetComponent<VerticalLayout>()) content->transform.size.y = std::max(view, height);
  // Offset 0 lines up the tops: view 600 and content 1000 give 300 - 500 = -200. At the full
  // offset of 400 it is 200 and the bottoms meet.
  content->transform.localPosition.y = view / 2 - content->transform.size.y / 2 + _offset;
  if (!scrollBar) return;
  GameObject& bar = scrollBar->Object();
  bool shown = max > 0;
  float alpha = _still < barShowSeconds ? 1 : std::max(0.0f, 1 - (_still - barShowSeconds) / barFadeSeconds);
  scrollBar->enabled = shown && alpha > 0;
  if (!shown) return;
  // View 600 over content 1000 gives a bar of 360; the minimum keeps it visible on long lists.
  float length = std::max(48.0f, view * view / height);
  bar.transform.size.y = length;
  bar.transform.localPosition.y = view / 2 - length / 2 - (_offset / max) * (view - length);
  scrollBar->color.a = 0.7f * alpha;
}

void ScrollView::Update() {
  float dt = Time::UnscaledDeltaTime();
  if (!_dragging && _velocity != 0) {
    float before = _offset;
    _offset = std::clamp(_offset + _velocity * dt, 0.0f, MaxOffset());
    // Decay by elapsed time, so the slowdown does not depend on the frame rate.
    _velocity *= std::exp(-decelerationRate * dt);
    // At either end, or slow enough to read: stop.
    if (_offset == before || std::fabs(_velocity) < 10) _velocity = 0;
    Moved();
  } else if (!_dragging) {
    _still += dt;
  }
  Place();
}

void ScrollView::BeginDrag() {
  _dragging = true;
  _velocity = 0;
  Moved();
}

void ScrollView::Drag(Vec2 delta) {
  // The finger moves up (y grows): the content follows it up, further down the list.
  _offset = std::clamp(_offset + delta.y, 0.0f, MaxOffset());
  Moved();
  Place();
}

void ScrollView::EndDrag(Vec2 velocity) {
  _dragging = false;
  _velocity = std::clamp(velocity.y, -maxSpeed, maxSpeed);
  Moved();
}

void ScrollView::Wheel(float notches) {
  _velocity = 0;
  // Positive notches go towards the top: offset 200 becomes 110 with a step of 90.
  _offset = std::clamp(_offset - notches * wheelStep, 0.0f, MaxOffset());
  Moved();
  Place();
}

}  // namespace vantry::engine
