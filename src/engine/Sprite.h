#pragma once
// World-space drawing: SpriteRenderer draws a texture at its object's transform; Camera is the
// orthographic view of the world.

#include <memory>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class Texture;

class SpriteRenderer : public Component {
 public:
  std::shared_ptr<Texture> texture;  // null: nothing is drawn
  Color color;
  float pixelsPerUnit = 100;  // texels per world unit
  int sortingOrder = 0;       // higher is drawn later (on top)
  bool flipX = false;
  // Size in world units before the object's scale.
  Vec2 WorldSize() const;
};

class Camera : public Component {
 public:
  float orthographicSize = 5;  // half the visible height, world units
  Color backgroundColor{0.35f, 0.75f, 0.95f, 1};
  // The camera in use: the first active one, or null.
  static Camera* Main();
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace vantry::engine
