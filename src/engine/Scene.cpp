/*
 * Owns the scene's objects and running routines and calls the components' lifecycle steps. The
 * trigger, update and routine phases first gather what they will visit and only then call out,
 * because a callback may create, destroy or stop things. Destroy merely marks objects; EndOfFrame
 * runs their last steps and frees them, so pointers taken during a frame hold until then.
 * LateUpdate reaches only components that RunUpdates has started.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <exception>
#include <sstream>

#include "core/Log.h"
#include "engine/BoxTrigger.h"

namespace vantry::engine {

using core::Log;

namespace {
// Runs one lifecycle step; an exception is logged (and so shown as a notice) and does not stop the frame.
template <class Fn>
void Guarded(Fn&& fn) {
  // Only std::exception is caught; anything else thrown passes on to the caller.
  try {
    fn();
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  }
}

// Empty parts fall away: "/Panel//Title/" gives Panel and Title. An empty path gives no parts,
// which Matches fits to nothing.
std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::stringstream in(path);
  std::string part;
  while (std::getline(in, part, '/'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}
}  // namespace

Scene::~Scene() {
  // Frames of routines may hold tasks; free them before the objects they point at.
  _routines.clear();
  // Routines stopped while routine code was running may still be parked here.
  _stoppedRoutines.clear();
  // Unloading the scene destroys every object: let components unhook from process-wide registries.
  for (std::size_t i = 0; i < _objects.size(); ++i)
    for (auto& c : _objects[i]->_components)
      if (c->_awoken) Guarded([&] { c->OnDestroy(); });
}

// ---------------------------------------------------------------- creation

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
  // Each object is allocated on its own, so references to it hold while the list grows.
  _objects.push_back(std::make_unique<GameObject>(*this, std::move(name), _nextSerial++));
  GameObject& object = *_objects.back();
  if (parent) object.SetParent(parent);
  return object;
}

// Batches nest, and only the outermost EndBatch runs the waiting Awakes.
void Scene::BeginBatch() { ++_batchDepth; }

void Scene::EndBatch() {
  if (--_batchDepth > 0) return;
  // Components attached by an Awake of this batch join the end of the list and awake too.
  for (std::size_t i = 0; i < _pendingAwake.size(); ++i) RunAwake(*_pendingAwake[i]);
  // Moved out so that a batch opened by an OnEnable fills a fresh list and does not disturb the
  // loop below. That loop passes over objects which an Awake has deactivated or destroyed.
  auto batch = std::move(_pendingAwake);
  _pendingAwake.clear();
  for (Component* c : batch)
    if (c->Object().ActiveInHierarchy() && !c->Object().Destroyed()) RunEnable(*c);
}

// The batch holds back Awake until the recipe has built the whole object, so an Awake can find
// siblings and children attached after its own component.
GameObject& Scene::Instantiate(const Template& recipe, GameObject* parent) {
  BeginBatch();
  GameObject* root = nullptr;
  try {
    root = &recipe(*this, parent);
  } catch (...) {
    // The depth must be balanced on failure too, or later components would wait for their Awake
    // for good. Those attached before the throw still awake.
    EndBatch();
    throw;
  }
  EndBatch();
  return *root;
}

void Scene::OnComponentAttached(Component& component) {
  if (_batchDepth > 0) {
    _pendingAwake.push_back(&component);
    return;
  }
  RunAwake(component);
  // Tested after Awake, which may have deactivated the object.
  if (component.Object().ActiveInHierarchy()) RunEnable(component);
}

void Scene::RunAwake(Component& c) {
  if (c._awoken) return;
  // Set before the call: a batch that ends inside this Awake walks the same waiting list and must
  // not run it a second time. An Awake that throws still counts as done.
  c._awoken = true;
  Guarded([&] { c.Awake(); });
}

// The flag pairs the calls: a second OnEnable cannot come without an OnDisable between.
void Scene::RunEnable(Component& c) {
  if (!c._awoken || c._enabledInScene) return;
  c._enabledInScene = true;
  Guarded([&] { c.OnEnable(); });
}

void Scene::RunDisable(Component& c) {
  // Comes before the check, so routines stop even when the component was not enabled.
  StopRoutinesOf(c);
  if (!c._enabledInScene) return;
  c._enabledInScene = false;
  Guarded([&] { c.OnDisable(); });
}

void Scene::Destroy(GameObject& object) {
  if (object._destroyed) return;
  // Routines stop at once; the lifecycle steps follow at the end of the frame.
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    // Marking the whole subtree makes lookups and frame phases skip it from now on, while its
    // memory stays until EndOfFrame.
    o._destroyed = true;
    for (auto& c : o._components) StopRoutinesOf(*c);
    for (auto* child : o._children) mark(*child);
  };
  mark(object);
}

// ---------------------------------------------------------------- lookup

bool Scene::Matches(const GameObject& object, const std::vector<std::string>& parts) {
  if (parts.empty() || object.Name() != parts.back()) return false;
  // The remaining parts must appear among the ancestors, innermost last.
  std::size_t next = parts.size() - 1;
  // Levels may be skipped: for Canvas/Title and an object Title under Panel under Canvas, `next`
  // starts at 1, Panel is passed over and Canvas brings it to 0.
  for (const GameObject* o = object.Parent(); o && next > 0; o = o->Parent())
    if (o->Name() == parts[next - 1]) --next;
  return next == 0;
}

std::vector<GameObject*> Scene::FindAll(const std::string& path, bool activeOnly) const {
  std::vector<std::string> parts = SplitPath(path);
  std::vector<GameObject*> found;
  for (auto& o : _objects) {
    if (o->Destroyed() || (activeOnly && !o->ActiveInHierarchy())) continue;
    if (Matches(*o, parts)) found.push_back(o.get());
  }
  return found;
}

// Sees active objects only; when several match, the one created first wins.
GameObject* Scene::Find(const std::string& path) const {
  auto found = FindAll(path, true);
  return found.empty() ? nullptr : found.front();
}

// ---------------------------------------------------------------- frame phases

void Scene::ProcessTriggers() {
  std::vector<BoxTrigger*> triggers;
  for (auto& o : _objects) {
    if (o->Destroyed() || !o->ActiveInHierarchy()) continue;
    for (auto& c : o->_components)
      if (auto* t = dynamic_cast<BoxTrigger*>(c.get()); t && t->enabled && t->_awoken) triggers.push_back(t);
  }
  // Built anew on each call, so a pair that has parted drops out and is reported again at its next
  // touch.
  std::set<std::pair<const BoxTrigger*, const BoxTrigger*>> now;
  std::vector<std::pair<BoxTrigger*, BoxTrigger*>> begun;
  // Asked once per trigger, not once per pair (it walks the parents).
  std::vector<bool> moves(triggers.size());
  for (std::size_t i = 0; i < triggers.size(); ++i) moves[i] = triggers[i]->OnMovingBody();
  for (std::size_t i = 0; i < triggers.size(); ++i) {
    for (std::size_t j = i + 1; j < triggers.size(); ++j) {
      BoxTrigger* a = triggers[i];
      BoxTrigger* b = triggers[j];
      if (&a->Object() == &b->Object()) continue;
      bool aMoves = moves[i], bMoves = moves[j];
      if (!aMoves && !bMoves) continue;
      if (!a->Overlaps(*b)) continue;
      // The moving side first; `triggers` is in creation order, so ties keep the earlier one first.
      if (bMoves && !aMoves) std::swap(a, b);
      // Ordered by address because `a` and `b` may have been swapped; the pair is recognised next
      // time even if the other side is then the moving one.
      auto key = std::make_pair(std::min<const BoxTrigger*>(a, b), std::max<const BoxTrigger*>(a, b));
      now.insert(key);
      if (!_contacts.count(key)) begun.emplace_back(a, b);
    }
  }
  _contacts = std::move(now);
  auto report = [](GameObject& side, BoxTrigger& other) {
    if (side.Destroyed() || !side.ActiveInHierarchy()) return;
    std::vector<Component*> components;
    // Copied first, since a callback may attach a component to this object and so change the list.
    for (auto& c : side._components) components.push_back(c.get());
    for (Component* c : components) Guarded([&] { c->OnTriggerEnter2D(other); });
  };
  for (auto& [first, second] : begun) {
    // If the first report destroys the other object, the check in `report` leaves it out; its
    // trigger can still be reached, as nothing is freed before EndOfFrame.
    report(first->Object(), *second);
    report(second->Object(), *first);
  }
}

void Scene::RunUpdates() {
  std::vector<Component*> live;
  for (std::size_t i = 0; i < _objects.size(); ++i) {
    GameObject& o = *_objects[i];
    if (o.Destroyed() || !o.ActiveInHierarchy()) continue;
    for (auto& c : o._components)
      if (c->enabled && c->_awoken) live.push_back(c.get());
  }
  // All Starts of this pass come before its first Update. The conditions are tested again because
  // an earlier callback may have disabled or destroyed the component. Components created meanwhile
  // wait for the next call.
  for (Component* c : live) {
    if (c->_started || !c->enabled || c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
    c->_started = true;
    Guarded([&] { c->Start(); });
  }
  for (Component* c : live) {
    if (!c->_started || !c->enabled || c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
    Guarded([&] { c->Update(); });
  }
}

// Gathers afresh, so a component created during the updates gets no LateUpdate until its Start has
// run.
void Scene::RunLateUpdates() {
  std::vector<Component*> live;
  for (auto& o : _objects) {
    if (o->Destroyed() || !o->ActiveInHierarchy()) continue;
    for (auto& c : o->_components)
      if (c->enabled && c->_started) live.push_back(c.get());
  }
  for (Component* c : live) {
    if (!c->enabled || c->Object().Destroyed() || !c->Object().ActiveInHierarchy()) continue;
    Guarded([&] { c->LateUpdate(); });
  }
}

void Scene::EndOfFrame() {
  bool any = std::any_of(_objects.begin(), _objects.end(), [](auto& o) { return o->Destroyed(); });
  if (any) {
    // By index: a step may log an error, and a notice for it creates objects.
    for (std::size_t i = 0; i < _objects.size(); ++i) {
      GameObject& o = *_objects[i];
      if (!o.Destroyed()) continue;
      // All components of an object are disabled before the first OnDestroy, so none is still
      // enabled when its siblings are taken down.
      for (std::size_t k = 0; k < o._components.size(); ++k) RunDisable(*o._components[k]);
      for (std::size_t k = 0; k < o._components.size(); ++k) Guarded([&] { o._components[k]->OnDestroy(); });
    }
    for (auto& o : _objects) {
      if (!o->Destroyed()) continue;
      // Only a surviving parent needs its list corrected. This reads the parents, so it has to
      // come before any object is freed.
      if (o->_parent && !o->_parent->Destroyed()) std::erase(o->_parent->_children, o.get());
    }
    // Contacts of destroyed triggers are forgotten with them.
    std::erase_if(_contacts,
                  [](const auto& key) { return key.first->Object().Destroyed() || key.second->Object().Destroyed(); });
    std::erase_if(_objects, [](const auto& o) { return o->Destroyed(); });
  }
  // Taken out first, so a function queued by one of these calls waits for the next end of frame.
  auto pending = std::move(_endOfFrame);
  _endOfFrame.clear();
  for (auto& fn : pending) fn();
}

// ---------------------------------------------------------------- routines

RoutineId Scene::StartRoutine(Component& owner, Routine routine) {
  if (!owner.Object().ActiveInHierarchy() || owner.Object().Destroyed()) {
    Log::Warning("Routine not started: object '" + owner.Object().Name() + "' is inactive");
    // Ids from StartRoutine are compared against 0 in IsRoutineRunning, which answers false for
    // it.
    return 0;
  }
  auto entry = std::make_unique<RunningRoutine>(RunningRoutine{_nextRoutine++, &owner, std::move(routine)});
  // The step may start or stop routines and so shift the list, but the entry itself stays in
  // place. If it is stopped meanwhile, it is parked and not freed, because the depth is above 0.
  RunningRoutine* raw = entry.get();
  const RoutineId id = raw->id;
  _routines.push_back(std::move(entry));
  ++_routineDepth;
  // Stays true when an exception leaves Step, which ends the routine.
  bool finished = true;
  try {
    finished = raw->routine.Step(0);
  } catch (const std::exception& e) {
    Log::Exception(e.what());
  }
  --_routineDepth;
  // A routine that stopped itself has already left the list, so there is nothing more to stop.
  if (finished && !raw->stopped) {
    if (auto error = raw->routine.Error()) Guarded([&] { std::rethrow_exception(error); });
    StopRoutine(id);  // frees `raw`
  }
  FlushStoppedRoutines();
  return id;
}

// An id that is unknown or already finished changes nothing.
void Scene::StopRoutine(RoutineId id) {
  for (auto it = _routines.begin(); it != _routines.end(); ++it) {
    if ((*it)->id != id) continue;
    (*it)->stopped = true;
    _stoppedRoutines.push_back(std::move(*it));
    _routines.erase(it);
    break;
  }
  FlushStoppedRoutines();
}

void Scene::StopRoutinesOf(const Component& owner) {
  // Ids are gathered first because StopRoutine erases from the list being walked.
  std::vector<RoutineId> ids;
  for (auto& r : _routines)
    if (r->owner == &owner) ids.push_back(r->id);
  for (RoutineId id : ids) StopRoutine(id);
}

bool Scene::IsRoutineRunning(RoutineId id) const {
  return id != 0 && std::any_of(_routines.begin(), _routines.end(), [id](auto& r) { return r->id == id; });
}

std::size_t Scene::RoutineCount() const { return _routines.size(); }

void Scene::FlushStoppedRoutines() {
  // A routine's frame must not be destroyed while any routine code is running (it may be the one running).
  if (_routineDepth == 0) _stoppedRoutines.clear();
}

// Works from a copy of the ids: a routine started during the pass is next stepped in the following
// one, and one stopped by an earlier routine is no longer found and is skipped.
void Scene::RunRoutines(float dt) {
  std::vector<RoutineId> ids;
  for (auto& r : _routines) ids.push_back(r->id);
  for (RoutineId id : ids) {
    auto it = std::find_if(_routines.begin(), _routines.end(), [id](auto& r) { return r->id == id; });
    if (it == _routines.end()) continue;
    RunningRoutine* r = it->get();
    ++_routineDepth;
    bool finished = true;
    try {
      finished = r->routine.Step(dt);
    } catch (const std::exception& e) {
      Log::Exception(e.what());
    }
    --_routineDepth;
    if (finished && !r->stopped) {
      if (auto error = r->routine.Error()) Guarded([&] { std::rethrow_exception(error); });
      StopRoutine(r->id);
    }
    FlushStoppedRoutines();
  }
}

}  // namespace vantry::engine
