#pragma once
// ScrollView: a vertical view onto a taller content object. The view is its own object's rectangle; it
// clips what it holds (the painter draws and hit-tests its descendants only inside it). The content is
// dragged with the pointer, keeps moving after a fling and slows down until it stops, stopping hard at
// either end; the wheel moves it by steps. A scroll bar, when given, shows the visible part and fades
// out once the content has been still for a moment. Motion runs on unscaled time, so lists scroll while
// the game is paused. Main thread only.

#include "engine/DragTarget.h"

namespace vantry::engine {

class Image;

class ScrollView : public DragTarget {
 public:
  // The moving child. With a VerticalLayout its height follows its children; otherwise its own size.y.
  GameObject* content = nullptr;
  // Optional bar, a child of the view (not of the content).
  Image* scrollBar = nullptr;
  float decelerationRate = 2.0f;  // 1/s: the fling speed falls to 1/e in half a second
  float maxSpeed = 6000;          // canvas units per second
  float wheelStep = 90;           // canvas units per wheel notch
  float barShowSeconds = 0.8f;    // the bar stays this long after the last motion...
  float barFadeSeconds = 0.4f;    // ...then fades out over this

  // 0 at the top, MaxOffset() at the bottom.
  float Offset() const { return _offset; }
  float MaxOffset() const;
  float Velocity() const { return _velocity; }
  bool Dragging() const { return _dragging; }
  // Jumps to `offset` (clamped) and stops any fling.
  void ScrollTo(float offset);
  // Moves the content to the offset and the bar to match (the painter calls it before laying out).
  void Place();

  void Update() override;
  bool TakesDrag(DragAxis axis) const override { return axis == DragAxis::Vertical; }
  void BeginDrag() override;
  void Drag(Vec2 delta) override;
  void EndDrag(Vec2 velocity) override;
  bool TakesWheel() const override { return true; }
  void Wheel(float notches) override;

 private:
  float ContentHeight() const;
  void Moved() { _still = 0; }
  float _offset = 0;
  float _velocity = 0;
  bool _dragging = false;
  float _still = 1e9f;  // seconds since the content last moved
};

}  // namespace vantry::engine
