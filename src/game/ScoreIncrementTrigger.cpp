/*
 * Turns a trigger contact into a point only if the other object carries a ScoreCollisor; other
 * contacts are ignored.
 */
#include "game/ScoreIncrementTrigger.h"

#include "engine/BoxTrigger.h"
#include "engine/GameObject.h"
#include "game/ScoreCollisor.h"

namespace vantry {

void ScoreIncrementTrigger::OnTriggerEnter2D(engine::BoxTrigger& other) {
  if (auto* collisor = other.Object().GetComponent<ScoreCollisor>()) collisor->IncrementScore();
}

}  // namespace vantry
