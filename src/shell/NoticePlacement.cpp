#include "shell/NoticePlacement.h"

#include <algorithm>
#include <cmath>

#include "engine/Application.h"
#include "engine/GameObject.h"
#include "engine/ScenePainter.h"
#include "engine/Widgets.h"

namespace vantry {

NoticePlacement::Band NoticePlacement::FreeBand(Band within, const std::vector<Band>& taken, float margin) {
  std::vector<Band> sorted = taken;
  std::sort(sorted.begin(), sorted.end(), [](const Band& a, const Band& b) { return a.top > b.top; });
  Band best{within.top, within.top};
  float top = within.top;  // the free stretch being looked at runs down from here
  for (const Band& b : sorted) {
    const float below = std::max(within.bottom, b.top + margin);
    if (below < top && top - below > best.Height()) best = {below, top};
    top = std::min(top, b.bottom - margin);
    if (top <= within.bottom) break;
  }
  if (top > within.bottom && top - within.bottom > best.Height()) best = {within.bottom, top};
  return best;
}

void NoticePlacement::Start() {
  if (!area) return;
  if (auto* layout = area->GetComponent<engine::VerticalLayout>()) {
    std::weak_ptr<void> life = LifeToken();
    layout->beforeArrange = [this, life] {
      if (!life.expired()) Place();
    };
  }
}

void NoticePlacement::Place() {
  if (!area) return;
  const engine::Box own = engine::CanvasRectOf(*area);
  std::vector<Band> taken;
  const auto take = [&](const engine::GameObject* o) {
    if (!o || o->Destroyed() || !o->ActiveInHierarchy()) return;
    const engine::Box r = engine::CanvasRectOf(*o);
    // Wholly beside the area (on a page of the paged view that is not on show): no notice can cover it.
    if (std::fabs(r.center.x - own.center.x) >= (r.size.x + own.size.x) / 2) return;
    taken.push_back({r.center.y - r.size.y / 2, r.center.y + r.size.y / 2});
  };
  for (engine::GameObject* o : keepClear) take(o);
  for (engine::GameObject* screen : keepChildrenClear)
    if (screen && !screen->Destroyed() && screen->ActiveInHierarchy())
      for (engine::GameObject* child : screen->Children()) take(child);
  Band band = home;
  if (!taken.empty()) {
    // The window may show more of the canvas than its reference height (a tall phone).
    const engine::Vec2 screen = engine::Application::ScreenSize();
    const float unitsHigh =
        screen.y / engine::ScenePainter::PixelsPerUnit(*this, static_cast<int>(screen.x), static_cast<int>(screen.y));
    band = FreeBand({lowest, unitsHigh / 2 - margin}, taken, margin);
  }
  area->transform.localPosition.y = (band.top + band.bottom) / 2;
  area->transform.size.y = band.Height();
  if (onPlaced) onPlaced();
}

}  // namespace vantry
