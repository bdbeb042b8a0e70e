#pragma once
// GameObject: a named node of the scene with a transform, children and components. Objects are created
// and owned by their Scene; Destroy removes them at the end of the frame.
//
// Transform: local position (world units, or canvas units under a canvas), rotation in degrees
// counter-clockwise, scale; `size` is the extent of a widget or trigger in the same units.

#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

struct Transform {
  Vec2 localPosition;
  float localRotation = 0;  // degrees
  Vec2 localScale{1, 1};
  Vec2 size{100, 30};  // widget extent (canvas units)
};

class GameObject {
 public:
  GameObject(Scene& scene, std::string name, long serial) : _scene(scene), _name(std::move(name)), _serial(serial) {}
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  Scene& GetScene() const { return _scene; }
  // Creation order within the scene.
  long Serial() const { return _serial; }

  // ---- activation ----
  bool ActiveSelf() const { return _activeSelf; }
  bool ActiveInHierarchy() const;
  // Activating runs OnEnable on the components of this object and of its active descendants; deactivating
  // runs OnDisable and stops their routines. Setting the current value again does nothing.
  void SetActive(bool active);
  bool Destroyed() const { return _destroyed; }

  // ---- hierarchy ----
  GameObject* Parent() const { return _parent; }
  const std::vector<GameObject*>& Children() const { return _children; }
  void SetParent(GameObject* parent);
  // The first descendant (depth first, this object excluded) named `name`; null when none.
  GameObject* FindDescendant(const std::string& name) const;

  // ---- transform ----
  Transform transform;
  Vec2 WorldPosition() const;
  float WorldRotation() const;
  Vec2 WorldScale() const;
  void SetWorldPosition(Vec2 world);

  // ---- components ----
  // Adds a component. Outside a creation batch its Awake (and OnEnable, when active) run at once.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->_parent)
      if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto* child : _children)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> component);
  void PropagateActivation(bool nowActive);

  Scene& _scene;
  std::string _name;
  long _serial;
  bool _activeSelf = true;
  bool _destroyed = false;
  GameObject* _parent = nullptr;
  std::vector<GameObject*> _children;
  std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace vantry::engine
