#pragma once
// The interface widgets. They live below an object carrying a Canvas and are laid out in canvas units
// (a 720 × 1280 reference area, origin at its centre, y up): each widget's rectangle is centred at its
// object's position with the object's transform.size. The painter draws them in hierarchy order after
// the world, so later siblings are on top.
//
// Contents: Canvas · Widget (base) · Image · Text · Button · Slider · CanvasGroup · VerticalLayout

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class Texture;

// The rectangle of `object` relative to the canvas above it: centre and size in canvas units.
Box CanvasRectOf(const GameObject& object);

// Root of an interface tree.
class Canvas : public Component {
 public:
  Vec2 referenceSize{720, 1280};
  int sortingOrder = 0;  // canvases with a higher order are drawn later (on top)
};

// Base of the drawable widgets.
class Widget : public Component {
 public:
  Color color;
  bool raycastTarget = true;  // takes pointer presses (and so blocks what lies below)
  // Centre and size in canvas units.
  Box CanvasRect() const;
  // Product of the alphas of the canvas groups above it (itself included).
  float GroupAlpha() const;
  // False when a canvas group above it is not interactable.
  bool GroupInteractable() const;
  // False when a canvas group above it does not block raycasts.
  bool GroupBlocksRaycasts() const;
};

class Image : public Widget {
 public:
  std::shared_ptr<Texture> texture;  // null: a plain rectangle of `color`
  bool preserveAspect = false;
};

enum class TextAlign { Left, Center, Right };

class Text : public Widget {
 public:
  Text() { raycastTarget = false; }
  std::string text;
  int fontSize = 28;  // canvas units
  TextAlign align = TextAlign::Center;
  bool bold = false;
  Vec2 shadowOffset;  // canvas units (y up); zero: no drop shadow
  Color shadowColor{0, 0, 0, 0.6f};
  // Drawn on one line, cut with "…" to the box's width when it does not fit; `text` keeps the whole.
  bool elide = false;
  // A secret shown to the player (a recovery phrase): drawn, but automation reports only its digest.
  bool secret = false;

  // What is drawn: `text`, or its cut form when `elide` is set (measured again only when the text, the
  // font or the width changed).
  const std::string& Shown() const;

 private:
  mutable std::string _shownSource, _shown;
  mutable int _shownFontSize = 0;
  mutable bool _shownBold = false;
  mutable float _shownWidth = -1;
};

// A pressable widget: needs an Image (or any Widget) on the same object to be hit by the pointer. The
// pointer presses it on release, when the press has not moved past the tap threshold (PointerGestures).
// The painter dims it and what lies below it while it is not interactable, and darkens it while held.
class Button : public Component {
 public:
  bool interactable = true;
  // False for a button used as an indicator, which keeps its colours when it is not interactable.
  bool dimWhenDisabled = true;
  // The pointer is down on it (and has not turned into a drag). Set by PointerGestures.
  bool held = false;
  using Listener = std::function<void()>;
  void AddListener(Listener listener) { _listeners.push_back(std::move(listener)); }
  void RemoveAllListeners() { _listeners.clear(); }
  // Presses the button as the pointer would. Returns false (and calls nothing) when it is not active,
  // not interactable or inside a group that is not interactable.
  bool Press();
  bool IsInteractable() const;

 private:
  std::vector<Listener> _listeners;
};

class Slider : public Widget {
 public:
  float minValue = 0;
  float maxValue = 1;
  float value = 0;
  Color fillColor{0.3f, 0.8f, 0.4f, 1};
};

// Fades and gates everything below it.
class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
};

// Stacks the active children top to bottom, centred horizontally, starting at the top of its rectangle.
class VerticalLayout : public Component {
 public:
  float spacing = 8;
  float paddingTop = 0;
  // Places the children now (the painter calls it each frame before drawing and hit-testing).
  void Arrange();
  // Height the active children take, with padding and spacing.
  float ContentHeight() const;
  // Stacks from the bottom of the list up, so the last child is on top.
  bool lastOnTop = false;
  // Called at the start of each Arrange: lets the layout's owner move or resize its object first (an
  // area that follows what else is on screen). Optional.
  std::function<void()> beforeArrange;
};

}  // namespace vantry::engine
