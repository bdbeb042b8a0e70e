#pragma once
// PagedView: the application's horizontally paged main view. Its pages sit side by side, one page width
// apart; changing page slides them so that page i is centred. Pages are never deactivated, so a page's
// screens keep their state (the game keeps running behind the NFT list). Main thread only.
//
// Shortcut: the engine's input reports presses only (no drags), so pages change through the tab buttons
// and ChangePage, not by swiping.

#include <vector>

#include "engine/Component.h"

namespace vantry {

class PagedView : public engine::Component {
 public:
  // The page roots, left to right. Editor-set.
  std::vector<engine::GameObject*> pages;
  float pageWidth = 720;       // canvas units
  float slideSeconds = 0.25f;  // scaled game time of one change; 0 jumps
  int startPage = 0;

  void Awake() override;
  // Slides to page `index`; an index outside the pages is ignored.
  void ChangePage(int index);
  int CurrentPage() const { return _current; }

 private:
  void Place(float offset);
  int _current = 0;
};

}  // namespace vantry
