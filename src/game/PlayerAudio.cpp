/*
 * Hands the clip that belongs to each event to the shared effect player.
 */
#include "game/PlayerAudio.h"

#include "game/AudioUtility.h"

namespace vantry {

void PlayerAudio::OnFlap() { AudioUtility::PlaySFX(flapAudio); }
void PlayerAudio::OnDie() { AudioUtility::PlaySFX(dieAudio); }
void PlayerAudio::OnHitGround() { AudioUtility::PlaySFX(hitGroundAudio); }

}  // namespace vantry
