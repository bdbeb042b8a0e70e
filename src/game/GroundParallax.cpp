/*
 * Keeps ground under the player by moving the segment left behind one spacing beyond the other.
 * Start records the spacing and positions that LateUpdate and Reset use.
 */
#include "game/GroundParallax.h"

#include "engine/GameObject.h"
#include "game/Ground.h"
#include "game/PlayerController.h"

namespace vantry {

void GroundParallax::Start() {
  if (!groundLeft || !groundRight) return;
  groundLeftStartPosition = groundLeft->Object().WorldPosition();
  groundRightStartPosition = groundRight->Object().WorldPosition();
  delta = groundRightStartPosition - groundLeftStartPosition;
}

void GroundParallax::LateUpdate() {
  if (!groundLeft || !groundRight || !player) return;
  float x = player->Object().WorldPosition().x;
  engine::GameObject& left = groundLeft->Object();
  engine::GameObject& right = groundRight->Object();
  // With segments at 0 and 20 and a tolerance of 8, the left one moves to 40 once x exceeds 8, and
  // the right one to 60 once x exceeds 28.
  if (x > left.WorldPosition().x + tolerance) left.SetWorldPosition(right.WorldPosition() + delta);
  if (x > right.WorldPosition().x + tolerance) right.SetWorldPosition(left.WorldPosition() + delta);
}

void GroundParallax::Reset() {
  if (!groundLeft || !groundRight) return;
  groundRight->Object().SetWorldPosition(groundRightStartPosition);
  groundLeft->Object().SetWorldPosition(groundLeftStartPosition);
}

}  // namespace vantry
