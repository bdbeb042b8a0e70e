#pragma once
// Scene: owns every game object and runs the lifecycle and frame rules the game logic relies on.
//
// Contents: creation batches and templates · destruction · lookup · the frame phases (triggers, updates,
// routines, late updates, end of frame) · routines.
//
// Creation: objects made inside a batch (scene load, Instantiate) get their components' Awake after the
// whole batch exists, in creation order, whether active or not; then OnEnable on the active ones. Start
// runs just before a component's first Update. Main thread only.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"

namespace vantry::engine {

class BoxTrigger;

// A template: a recipe that builds an object subtree under `parent` and returns its root.
using Template = std::function<GameObject&(Scene& scene, GameObject* parent)>;

class Scene {
 public:
  Scene() = default;
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // ---- creation ----
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Objects and components created between these two calls run their creation steps together at the end.
  void BeginBatch();
  void EndBatch();
  // Builds `recipe` under `parent` as one batch and returns the new root.
  GameObject& Instantiate(const Template& recipe, GameObject* parent);
  // Marks `object` and its descendants destroyed: their routines stop now, their OnDisable/OnDestroy run
  // and they are freed at the end of the frame. Destroying twice is harmless.
  void Destroy(GameObject& object);

  // ---- lookup ----
  // Objects matching `path` ("Name", or "A/B": an object named B somewhere below one named A), in
  // creation order; destroyed ones never match.
  std::vector<GameObject*> FindAll(const std::string& path, bool activeOnly) const;
  // The first active match, or null.
  GameObject* Find(const std::string& path) const;
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return _objects; }

  // ---- frame phases, in the engine's order ----
  void ProcessTriggers();
  void RunUpdates();  // Start of components not yet started, then Update
  void RunRoutines(float dt);
  void RunLateUpdates();
  void EndOfFrame();

  // ---- routines ----
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component& owner);
  // True while the routine `id` has neither finished nor been stopped.
  bool IsRoutineRunning(RoutineId id) const;
  std::size_t RoutineCount() const;

  // Runs `fn` at the end of this frame (after destruction), e.g. to release frame-scoped resources.
  void AtEndOfFrame(std::function<void()> fn) { _endOfFrame.push_back(std::move(fn)); }

 private:
  friend class GameObject;
  void OnComponentAttached(Component& component);
  void RunAwake(Component& component);
  void RunEnable(Component& component);
  void RunDisable(Component& component);
  void FlushStoppedRoutines();
  static bool Matches(const GameObject& object, const std::vector<std::string>& parts);

  struct RunningRoutine {
    RoutineId id;
    Component* owner;
    Routine routine;
    bool stopped = false;
  };

  std::vector<std::unique_ptr<GameObject>> _objects;
  long _nextSerial = 1;
  int _batchDepth = 0;
  std::vector<Component*> _pendingAwake;
  std::vector<std::unique_ptr<RunningRoutine>> _routines;
  std::vector<std::unique_ptr<RunningRoutine>> _stoppedRoutines;
  int _routineDepth = 0;
  RoutineId _nextRoutine = 1;
  std::set<std::pair<const BoxTrigger*, const BoxTrigger*>> _contacts;
  std::vector<std::function<void()>> _endOfFrame;
};

}  // namespace vantry::engine
