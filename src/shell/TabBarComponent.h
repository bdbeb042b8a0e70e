#pragma once
// TabBarComponent: the tab bar of the paged main view. Each active button on its object and below it (in
// hierarchy order, depth first) changes the view to the page of the same position. Registers itself in
// the service registry when created. Main thread only.

#include <vector>

#include "engine/Component.h"

namespace vantry {

namespace engine {
class Button;
}
class PagedView;

class TabBarComponent : public engine::Component {
 public:
  // The view the tabs switch. Editor-set.
  vantry::PagedView* PagedView = nullptr;

  void Awake() override;
  // The tab buttons found at creation, in page order.
  const std::vector<engine::Button*>& Tabs() const { return _tabs; }

 private:
  void Collect(engine::GameObject& object);
  std::vector<engine::Button*> _tabs;
};

}  // namespace vantry
