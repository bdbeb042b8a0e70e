#pragma once
// AudioFX: one sound clip attached to an object, played as an effect by buttons and staged animations.

#include "engine/AudioSource.h"
#include "engine/Component.h"

namespace vantry {

class AudioFX : public engine::Component {
 public:
  engine::AudioClip clip;
  void PlayAudio();
};

}  // namespace vantry
