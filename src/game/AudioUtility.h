#pragma once
// AudioUtility: the static slot holding the one AudioHandler that plays every sound, and the two calls
// everyone uses. The game mode fills the slot when it is created; a sound asked for before that, or
// without a clip, is skipped silently. Main thread only.

#include "engine/AudioSource.h"

namespace vantry {

class AudioHandler;

class AudioUtility {
 public:
  // The handler in the slot (null before the game mode sets it).
  static AudioHandler* Handler() { return _handler; }
  static void SetHandler(AudioHandler* handler) { _handler = handler; }
  static void PlayMusic(const engine::AudioClip& clip);
  static void PlaySFX(const engine::AudioClip& clip);

 private:
  static inline AudioHandler* _handler = nullptr;
};

}  // namespace vantry
