#pragma once
// NoticePlacement: keeps the notice area off what the player is reading. While none of `keepClear`, nor
// any child of `keepChildrenClear`, is active and beside the area (not on another page) the area sits in
// its home band; while some are (an open modal panel, the game-over title and results, the login screen's
// title and buttons), it moves to the tallest band of the window, between the tab bar and the top, that
// none of them covers, so a notice is neither hidden under them nor drawn over them. Placed each time the
// area's layout is arranged (before drawing, hit tests and dumps), so a panel opened by a press, or a
// button added to a screen, is left at once. Main thread only.

#include <functional>
#include <vector>

#include "engine/Component.h"

namespace vantry {

class NoticePlacement : public engine::Component {
 public:
  // A vertical stretch of the canvas, in canvas units (y up).
  struct Band {
    float bottom = 0, top = 0;
    float Height() const { return top - bottom; }
  };

  // The notice area (its layout stacks the notices from its top edge). Editor-set.
  engine::GameObject* area = nullptr;
  Band home;
  // The lowest canvas y the area may reach (the tab bar's top edge); its highest is the window's top.
  float lowest = -560;
  float margin = 8;  // canvas units kept between the area and what it keeps clear of
  std::vector<engine::GameObject*> keepClear;
  // Screens whose children are each kept clear as if listed in keepClear. The children are looked up at
  // every placement, so those added or removed later are followed (the page adds a login button for each
  // wallet it finds).
  std::vector<engine::GameObject*> keepChildrenClear;
  // Called after each placement (the notices may no longer fit). Optional.
  std::function<void()> onPlaced;

  // Hooks Place into the area's layout.
  void Start() override;
  void Place();

  // The tallest part of `within` left by `taken` (each widened by `margin`); `within` itself when nothing
  // is taken, and an empty band at `within`'s top when everything is.
  static Band FreeBand(Band within, const std::vector<Band>& taken, float margin);
};

}  // namespace vantry
