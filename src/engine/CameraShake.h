#pragma once
// CameraShake: jitters its object's local position for a while around where it rests, on top of wherever
// its parent puts it (put it on the camera, below the rig that follows the player). The jitter fades out
// linearly over the shake. Shake(duration, amount) starts a shake on every live CameraShake; a new shake
// replaces one in progress. Runs in LateUpdate, in scaled game time. Main thread only.

#include <random>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class CameraShake : public Component {
 public:
  // `duration` in seconds of scaled game time, `amount` the largest offset in world units.
  static void Shake(float duration, float amount);
  void StartShake(float duration, float amount);

  float Remaining() const { return _remaining; }
  float Amount() const { return _amount; }

  void Awake() override;
  void OnDestroy() override;
  void LateUpdate() override;

 private:
  Vec2 _rest;
  float _duration = 0, _remaining = 0, _amount = 0;
  std::minstd_rand _random{777};
};

}  // namespace vantry::engine
