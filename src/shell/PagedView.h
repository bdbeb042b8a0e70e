#pragma once
// PagedView: the application's horizontally paged main view. Its pages sit side by side, one page width
// apart; changing page slides them so that page i is centred. Pages are never deactivated, so a page's
// screens keep their state (the game keeps running behind the NFT list, unless it pauses itself when the
// player leaves its page: onPageChanged). The slide runs on unscaled time, so it also runs while the game
// is paused. Main thread only.
//
// Swiping: Follow moves the pages with a horizontal drag, Settle lets go — to the next page in the drag's
// direction when it went far or fast enough, otherwise back to the current one (an engine SwipeArea over
// the pages feeds both).

#include <functional>
#include <vector>

#include "engine/Component.h"

namespace vantry {

class PagedView : public engine::Component {
 public:
  // The page roots, left to right. Editor-set.
  std::vector<engine::GameObject*> pages;
  float pageWidth = 720;       // canvas units
  float slideSeconds = 0.25f;  // unscaled seconds of one change; 0 jumps
  int startPage = 0;
  // A drag this far (as a share of the page width), or let go this fast (canvas units per second),
  // turns the page.
  float swipeShare = 0.25f;
  float swipeSpeed = 900;
  // Told of every change of the current page, with the new index. Optional.
  std::function<void(int page)> onPageChanged;

  void Awake() override;
  void Update() override;
  // Slides to page `index`; an index outside the pages is ignored.
  void ChangePage(int index);
  int CurrentPage() const { return _current; }
  // The pages follow a drag of `distance` canvas units (positive: to the right) from where they rest.
  void Follow(float distance);
  // The drag let go after `distance`, moving at `velocity`.
  void Settle(float distance, float velocity);

 private:
  void Place(float offset);
  void SlideTo(int index);
  int _current = 0;
  float _offset = 0;  // the page at the centre, fractional while sliding
  float _from = 0, _to = 0, _elapsed = 0;
  bool _sliding = false;
};

}  // namespace vantry
