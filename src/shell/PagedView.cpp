#include "shell/PagedView.h"

#include "core/Log.h"
#include "engine/GameObject.h"
#include "engine/Tweens.h"

namespace vantry {

void PagedView::Awake() {
  _current = startPage >= 0 && startPage < static_cast<int>(pages.size()) ? startPage : 0;
  Place(static_cast<float>(_current));
}

void PagedView::ChangePage(int index) {
  if (index < 0 || index >= static_cast<int>(pages.size())) {
    core::Log::Warning("No page " + std::to_string(index));
    return;
  }
  float from = static_cast<float>(_current);
  _current = index;
  if (slideSeconds <= 0 || !Object().ActiveInHierarchy()) {
    Place(static_cast<float>(index));
    return;
  }
  engine::Tweens::Kill(*this);
  engine::Tweens::Float(*this, from, static_cast<float>(index), slideSeconds, [this](float at) { Place(at); });
}

void PagedView::Place(float offset) {
  for (std::size_t i = 0; i < pages.size(); ++i)
    if (pages[i]) pages[i]->transform.localPosition.x = (static_cast<float>(i) - offset) * pageWidth;
}

}  // namespace vantry
