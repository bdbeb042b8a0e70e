/*
 * Looks for the death controller on the entering object itself; objects without one are ignored.
 */
#include "game/DeathTrigger.h"

#include "engine/BoxTrigger.h"
#include "engine/GameObject.h"
#include "game/PlayerDeathController.h"

namespace vantry {

void DeathTrigger::OnTriggerEnter2D(engine::BoxTrigger& other) {
  if (auto* death = other.Object().GetComponent<PlayerDeathController>()) death->Die();
}

}  // namespace vantry
