/*
 * Adds a point through the game mode, and plays the sound even when none is set.
 */
#include "game/ScoreCollisor.h"

#include "game/AudioUtility.h"
#include "game/GameMode.h"

namespace vantry {

void ScoreCollisor::IncrementScore() {
  if (gameMode) gameMode->IncrementScore();
  AudioUtility::PlaySFX(audioOnIncrement);
}

}  // namespace vantry
