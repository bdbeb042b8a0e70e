/*
 * Keeps the object tree and derives activity and world transforms from it on demand. Nothing
 * derived is cached: each query walks up the parents, so a changed ancestor shows in the next
 * call. Activation travels the other way, down through the children, and the scene runs the
 * component callbacks.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Scene.h"

namespace vantry::engine {

bool GameObject::ActiveInHierarchy() const {
  for (const GameObject* o = this; o; o = o->_parent)
    if (!o->_activeSelf) return false;
  return true;
}

void GameObject::SetActive(bool active) {
  if (_activeSelf == active) return;
  // Under an inactive parent both values are false, so only the flag changes and no component
  // hears of it.
  bool was = ActiveInHierarchy();
  _activeSelf = active;
  bool now = ActiveInHierarchy();
  if (was != now) PropagateActivation(now);
}

void GameObject::PropagateActivation(bool nowActive) {
  // Copies: a step may add components or children.
  std::vector<Component*> components;
  for (auto& c : _components) components.push_back(c.get());
  for (Component* c : components) {
    if (nowActive)
      _scene.RunEnable(*c);
    else
      _scene.RunDisable(*c);
  }
  // A child switched off itself was inactive before and stays so; its whole subtree is skipped.
  auto children = _children;
  for (GameObject* child : children)
    if (child->_activeSelf && !child->_destroyed) child->PropagateActivation(nowActive);
}

// The local transform is kept, so the object may move in the world. Null detaches it.
void GameObject::SetParent(GameObject* parent) {
  if (parent == _parent) return;
  if (_parent) std::erase(_parent->_children, this);
  _parent = parent;
  if (_parent) _parent->_children.push_back(this);
}

GameObject* GameObject::FindDescendant(const std::string& name) const {
  for (GameObject* child : _children) {
    if (child->_destroyed) continue;
    if (child->_name == name) return child;
    if (GameObject* found = child->FindDescendant(name)) return found;
  }
  return nullptr;
}

// With the parent at (10, 0), scale 2, rotation 90, local (3, 0) scales to (6, 0), turns to (0, 6)
// and lands at (10, 6).
Vec2 GameObject::WorldPosition() const {
  if (!_parent) return transform.localPosition;
  Vec2 scale = _parent->WorldScale();
  Vec2 scaled{transform.localPosition.x * scale.x, transform.localPosition.y * scale.y};
  return _parent->WorldPosition() + Rotate(scaled, _parent->WorldRotation());
}

float GameObject::WorldRotation() const {
  return transform.localRotation + (_parent ? _parent->WorldRotation() : 0.0f);
}

Vec2 GameObject::WorldScale() const {
  if (!_parent) return transform.localScale;
  Vec2 p = _parent->WorldScale();
  return {transform.localScale.x * p.x, transform.localScale.y * p.y};
}

void GameObject::SetWorldPosition(Vec2 world) {
  if (!_parent) {
    transform.localPosition = world;
    return;
  }
  // Undoes WorldPosition's steps in reverse; an axis with zero scale gets 0 instead of a division.
  Vec2 local = Rotate(world - _parent->WorldPosition(), -_parent->WorldRotation());
  Vec2 scale = _parent->WorldScale();
  transform.localPosition = {scale.x != 0 ? local.x / scale.x : 0, scale.y != 0 ? local.y / scale.y : 0};
}

void GameObject::Attach(std::unique_ptr<Component> component) {
  Component& ref = *component;
  // Set before the scene is told, since that call may already run the component's Awake.
  ref._object = this;
  _components.push_back(std::move(component));
  _scene.OnComponentAttached(ref);
}

}  // namespace vantry::engine
