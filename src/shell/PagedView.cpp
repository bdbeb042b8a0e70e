/*
 * Places the pages from a single fractional offset, which a jump, a timed slide and a finger drag
 * all change through Place. SlideTo sets the target and Update moves towards it; Follow stops a
 * running slide and Settle starts the next.
 */
#include "shell/PagedView.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/Time.h"

namespace vantry {

void PagedView::Awake() {
  // A startPage outside the pages falls back to page 0.
  _current = startPage >= 0 && startPage < static_cast<int>(pages.size()) ? startPage : 0;
  Place(static_cast<float>(_current));
}

void PagedView::ChangePage(int index) {
  if (index < 0 || index >= static_cast<int>(pages.size())) {
    core::Log::Warning("No page " + std::to_string(index));
    return;
  }
  SlideTo(index);
}

void PagedView::SlideTo(int index) {
  bool changed = index != _current;
  _current = index;
  // Jumping here also keeps a zero slideSeconds from reaching the division in Update.
  if (slideSeconds <= 0 || !Object().ActiveInHierarchy()) {
    _sliding = false;
    Place(static_cast<float>(index));
  } else {
    // Starts from the present offset, so a slide begun mid-drag or mid-slide does not jump.
    _from = _offset;
    _to = static_cast<float>(index);
    _elapsed = 0;
    _sliding = true;
  }
  // Told when the slide starts, not when it ends.
  if (changed && onPageChanged) onPageChanged(index);
}

void PagedView::Update() {
  if (!_sliding) return;
  _elapsed += engine::Time::UnscaledDeltaTime();
  float t = std::min(1.0f, _elapsed / slideSeconds);
  Place(_from + (_to - _from) * t);
  if (t >= 1) _sliding = false;
}

void PagedView::Follow(float distance) {
  _sliding = false;
  float last = static_cast<float>(std::max<std::size_t>(pages.size(), 1) - 1);
  Place(std::clamp(static_cast<float>(_current) - distance / pageWidth, 0.0f, last));
}

void PagedView::Settle(float distance, float velocity) {
  int next = _current;
  // A drag to the left (negative) brings in the page on the right.
  bool far = std::fabs(distance) > swipeShare * pageWidth;
  // The product is positive only when speed and drag point the same way, so a flick back does not
  // turn the page. At the default 720 and 0.25, a drag of -200 passes the 180 needed and moves
  // from page 1 to page 2.
  bool fast = std::fabs(velocity) > swipeSpeed && velocity * distance > 0;
  if (far || fast) next += distance < 0 ? 1 : -1;
  next = std::clamp(next, 0, static_cast<int>(pages.size()) - 1);
  SlideTo(std::max(next, 0));
}

void PagedView::Place(float offset) {
  _offset = offset;
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->transform.localPosition.x = (static_cast<float>(i) - offset) * pageWidth;
}

}  // namespace vantry
