/*
 * Adds a fixed step on each Update; at 5 degrees, a full turn takes 72 frames.
 */
#include "game/SimpleRotate.h"

#include "engine/GameObject.h"

namespace vantry {

void SimpleRotate::Update() { Object().transform.localRotation += speed; }

}  // namespace vantry
