#pragma once
// PlayerAudio: the character's three sound clips, played as effects.

#include "engine/AudioSource.h"
#include "engine/Component.h"

namespace vantry {

class PlayerAudio : public engine::Component {
 public:
  engine::AudioClip flapAudio;
  engine::AudioClip dieAudio;
  engine::AudioClip hitGroundAudio;

  void OnFlap();
  void OnDie();
  void OnHitGround();
};

}  // namespace vantry
