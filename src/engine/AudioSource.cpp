/*
 * Routes a source's clip to the application's current audio back end, looked up at each call; an
 * unset clip is dropped before that lookup.
 */
#include "engine/AudioSource.h"

#include "engine/Application.h"
#include "engine/AudioBackend.h"

namespace vantry::engine {

void AudioSource::Start() {
  if (playOnStart) Play();
}

void AudioSource::Play() {
  if (!clip) return;
  if (loop)
    Application::Audio().PlayLoop(clip.name, volume);
  else
    Application::Audio().Play(clip.name, volume);
}

void AudioSource::PlayOneShot(const AudioClip& once) {
  if (once) Application::Audio().Play(once.name, volume);
}

}  // namespace vantry::engine
