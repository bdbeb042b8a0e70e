/*
 * Music takes over the one looping source, while effects go through PlayOneShot; a missing source
 * turns its call into a no-op.
 */
#include "game/AudioHandler.h"

#include "game/AudioUtility.h"

namespace vantry {

void AudioHandler::Awake() {
  if (mainAudio) mainAudio->loop = true;
  if (sfxAudio) sfxAudio->loop = false;
}

void AudioHandler::OnDestroy() {
  // Another handler may hold the slot by now, and must keep it.
  if (AudioUtility::Handler() == this) AudioUtility::SetHandler(nullptr);
}

void AudioHandler::PlayMusic(const engine::AudioClip& clip) {
  if (!mainAudio) return;
  mainAudio->clip = clip;
  mainAudio->Play();
}

void AudioHandler::PlaySFX(const engine::AudioClip& clip) {
  if (sfxAudio) sfxAudio->PlayOneShot(clip);
}

}  // namespace vantry
