/*
 * Hands the clip to AudioUtility, which skips an empty one.
 */
#include "game/AudioFX.h"

#include "game/AudioUtility.h"

namespace vantry {

void AudioFX::PlayAudio() { AudioUtility::PlaySFX(clip); }

}  // namespace vantry
