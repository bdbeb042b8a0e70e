#pragma once
// ScenePainter: turns a scene into draw calls — the world through the main camera, then every canvas —
// and answers which interface widget lies under a screen point. Canvases are fitted into the output
// keeping their aspect ratio, centred.
//
// Within a canvas, widgets are drawn in hierarchy order, except that open modal panels (ModalPanel) come
// after everything else, each over a dimmed backdrop. A scroll view clips what lies below it. A widget
// below a button that is not interactable is drawn dimmed, one below a held button darker.

#include <vector>

#include "engine/Geometry.h"

namespace vantry::engine {

class Scene;
class Renderer;
class Button;
class Component;
class GameObject;
class ModalPanel;
class Widget;

class ScenePainter {
 public:
  // What a press at a screen point lands on: a widget, or the backdrop of an open modal panel, or nothing.
  struct Hit {
    Widget* widget = nullptr;
    ModalPanel* backdrop = nullptr;
    bool Any() const { return widget || backdrop; }
  };
  // Where a widget is drawn: `rect` in pixels (centre and size, y down); `visible` when some of it lies
  // inside the views that clip it and inside the output, and it is not fully transparent.
  struct Placed {
    Widget* widget;
    Box rect;
    bool visible;
  };

  // Arranges layouts and draws. Does not present.
  static void Paint(Scene& scene, Renderer& renderer);
  // Places every scroll view's content and every layout's children (also needed without drawing, for hit
  // tests and dumps).
  static void ArrangeLayouts(Scene& scene);
  // The topmost widget that takes pointer presses under `screen` (pixels, y down) in an output of
  // `width` × `height`, or the backdrop of the topmost open modal panel when the point misses its widgets.
  static Hit Pick(Scene& scene, Vec2 screen, int width, int height);
  static Widget* HitTest(Scene& scene, Vec2 screen, int width, int height) {
    return Pick(scene, screen, width, height).widget;
  }
  // Every widget that would be drawn, in drawing order, with its place on an output of that size.
  static std::vector<Placed> Layout(Scene& scene, int width, int height);
  // Where the rectangle of `object` (below a canvas) falls on an output of that size, in pixels.
  static Box ScreenRectOf(const GameObject& object, int width, int height);
  // Pixels per canvas unit of the canvas above `component` (of a 720 × 1280 one when there is none).
  static float PixelsPerUnit(const Component& component, int width, int height);
};

}  // namespace vantry::engine
