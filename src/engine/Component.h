#pragma once
// Component: a piece of behaviour attached to a game object. The scene calls its steps in the order of
// the engine's lifecycle rules:
//   Awake      once, when the scene (or template) that created it has created all its objects, active or not;
//   OnEnable   each time its object becomes active in the hierarchy (after every Awake of the batch);
//   Start      once, just before its first Update (on an active object, while enabled);
//   Update     once a frame, while enabled and active;  LateUpdate after all Updates and routines;
//   OnTriggerEnter2D  when a trigger contact of its object begins;
//   OnDisable  when its object stops being active in the hierarchy (its routines stop then);
//   OnDestroy  when its object is destroyed.
// `enabled` switches off the per-frame steps only; a disabled component keeps its routines.

#include <memory>
#include <string>
#include <typeinfo>

#include "engine/Routine.h"

namespace vantry::engine {

class GameObject;
class Scene;
class BoxTrigger;

using RoutineId = long;

class Component {
 public:
  virtual ~Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnTriggerEnter2D(BoxTrigger& /*other*/) {}
  virtual void OnDestroy() {}

  GameObject& Object() const { return *_object; }
  Scene& GetScene() const;

  // Starts `routine` on this component; it runs at once up to its first wait. Returns 0 (and logs a
  // warning) when the object is not active in the hierarchy, as an inactive object runs no routines.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Per-frame steps on or off.
  bool enabled = true;

  // Expires when this component is freed, so holders of a plain pointer can tell (the service registry).
  std::weak_ptr<void> LifeToken() const { return _life; }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* _object = nullptr;
  bool _awoken = false;
  bool _started = false;
  bool _enabledInScene = false;  // between OnEnable and OnDisable
  std::shared_ptr<int> _life = std::make_shared<int>(0);
};

}  // namespace vantry::engine
