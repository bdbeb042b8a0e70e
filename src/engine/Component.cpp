/*
 * Forwards routine calls to the object's scene, passing this component as the owner; _object must
 * be set before any of them.
 */
#include "engine/Component.h"

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace vantry::engine {

Scene& Component::GetScene() const { return _object->GetScene(); }

RoutineId Component::StartRoutine(Routine routine) { return GetScene().StartRoutine(*this, std::move(routine)); }

void Component::StopRoutine(RoutineId id) { GetScene().StopRoutine(id); }

void Component::StopAllRoutines() { GetScene().StopRoutinesOf(*this); }

}  // namespace vantry::engine
