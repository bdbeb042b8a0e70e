/*
 * Works out a sprite's world size and finds the camera in use. Cameras list themselves in Awake
 * and leave in OnDestroy, so Main picks by the order in which they woke.
 */
#include "engine/Sprite.h"

#include <algorithm>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Texture.h"

namespace vantry::engine {

namespace {
std::vector<Camera*>& Cameras() {
  static std::vector<Camera*> cameras;
  return cameras;
}
}  // namespace

Vec2 SpriteRenderer::WorldSize() const {
  if (!texture || pixelsPerUnit <= 0) return {};
  // A texture 250 texels wide at 100 per unit is 2.5 units wide.
  return {texture->Width() / pixelsPerUnit, texture->Height() / pixelsPerUnit};
}

Camera* Camera::Main() {
  for (Camera* c : Cameras())
    if (c->Object().ActiveInHierarchy() && !c->Object().Destroyed()) return c;
  return nullptr;
}

void Camera::Awake() { Cameras().push_back(this); }
void Camera::OnDestroy() { std::erase(Cameras(), this); }

}  // namespace vantry::engine
