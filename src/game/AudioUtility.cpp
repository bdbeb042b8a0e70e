/*
 * Passes sounds to the current handler; the clip test keeps an empty clip from replacing the
 * music.
 */
#include "game/AudioUtility.h"

#include "game/AudioHandler.h"

namespace vantry {

void AudioUtility::PlayMusic(const engine::AudioClip& clip) {
  if (_handler && clip) _handler->PlayMusic(clip);
}

void AudioUtility::PlaySFX(const engine::AudioClip& clip) {
  if (_handler && clip) _handler->PlaySFX(clip);
}

}  // namespace vantry
