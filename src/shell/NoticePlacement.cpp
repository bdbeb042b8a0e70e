#include "shell/NoticePlacement.h"

#include <algorithm>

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
  std::vector<Band> taken;
  for (engine::GameObject* o : keepClear) {
    if (!o || o->Destroyed() || !o->ActiveInHierarchy()) continue;
    const engine::Box r = engine::CanvasRectOf(*o);
    taken.push_back({r.center.y - r.size.y / 2, r.center.y + r.size.y / 2});
  }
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
