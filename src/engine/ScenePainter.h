#pragma once
// ScenePainter: turns a scene into draw calls — the world through the main camera, then every canvas —
// and answers which interface widget lies under a screen point. Canvases are fitted into the output
// keeping their aspect ratio, centred.

#include "engine/Geometry.h"

namespace vantry::engine {

class Scene;
class Renderer;
class Button;
class Widget;

class ScenePainter {
 public:
  // Arranges layouts and draws. Does not present.
  static void Paint(Scene& scene, Renderer& renderer);
  // Places every layout's children (also needed without drawing, for hit tests and dumps).
  static void ArrangeLayouts(Scene& scene);
  // The topmost widget that takes pointer presses under `screen` (pixels, y down) in an output of
  // `width` × `height`, or null.
  static Widget* HitTest(Scene& scene, Vec2 screen, int width, int height);
};

}  // namespace vantry::engine
