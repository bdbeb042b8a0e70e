#pragma once
// AudioSource: plays sound clips through the application's audio back end. A looping source plays its
// clip over and over on the one music channel, replacing what played there; a play-once source plays
// each clip once, on top of whatever is still sounding. Main thread only.

#include <string>

#include "engine/Component.h"

namespace vantry::engine {

// A sound clip, named by its file in the audio folder without ".wav"; empty: no clip.
struct AudioClip {
  std::string name;
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const AudioClip&) const = default;
};

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  bool playOnStart = false;  // plays `clip` when the source starts
  float volume = 1;          // 0..1

  void Start() override;
  // Plays `clip`: looped on the music channel when `loop`, else once. Nothing without a clip.
  void Play();
  // Plays `once` a single time on top of anything sounding, whatever `loop` says.
  void PlayOneShot(const AudioClip& once);
};

}  // namespace vantry::engine
