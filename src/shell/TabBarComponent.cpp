#include "shell/TabBarComponent.h"

#include "engine/GameObject.h"
#include "engine/Widgets.h"
#include "services/ServiceFactory.h"
#include "shell/PagedView.h"

namespace vantry {

void TabBarComponent::Awake() {
  ServiceFactory::Instance().RegisterSingleton<TabBarComponent>(this);
  // Active buttons only. The bar's own object may still be hidden (before login), so activity is judged
  // by each object's own flag below the bar.
  Collect(Object());
  for (std::size_t i = 0; i < _tabs.size(); ++i)
    _tabs[i]->AddListener([this, page = static_cast<int>(i)] {
      if (PagedView) PagedView->ChangePage(page);
    });
}

void TabBarComponent::Collect(engine::GameObject& object) {
  if (!object.ActiveSelf()) return;
  if (auto* button = object.GetComponent<engine::Button>()) _tabs.push_back(button);
  for (engine::GameObject* child : object.Children()) Collect(*child);
}

}  // namespace vantry
