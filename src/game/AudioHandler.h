#pragma once
// AudioHandler: the player of every sound of the game — one looping source for music, one play-once
// source for effects. Reached through AudioUtility. Main thread only.

#include "engine/AudioSource.h"
#include "engine/Component.h"

namespace vantry {

class AudioHandler : public engine::Component {
 public:
  engine::AudioSource* mainAudio = nullptr;  // music
  engine::AudioSource* sfxAudio = nullptr;   // sound effects

  // Makes the music source loop and the effects source play once.
  void Awake() override;
  // Leaves AudioUtility's slot empty when it was this handler.
  void OnDestroy() override;
  // Replaces the music with `clip`, looping.
  void PlayMusic(const engine::AudioClip& clip);
  // Plays `clip` once, on top of any effect still sounding.
  void PlaySFX(const engine::AudioClip& clip);
};

}  // namespace vantry
