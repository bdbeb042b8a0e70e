/*
 * Tells a character's controller that it has landed, finding it through the PlayerDeathController
 * on the touching object; other objects are ignored.
 */
#include "game/Ground.h"

#include "engine/BoxTrigger.h"
#include "engine/GameObject.h"
#include "game/PlayerController.h"
#include "game/PlayerDeathController.h"

namespace vantry {

void Ground::OnTriggerEnter2D(engine::BoxTrigger& other) {
  auto* death = other.Object().GetComponent<PlayerDeathController>();
  if (death && death->Controller()) death->Controller()->OnHitGround();
}

}  // namespace vantry
