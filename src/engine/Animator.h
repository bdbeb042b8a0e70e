#pragma once
// Animator: named float parameters that drive simple motions of a target object. Game code sets the
// parameters (by id, see StringToHash); every frame while the animator is enabled each ScaleMotion maps
// its parameter linearly from [inMin, inMax] (clamped) onto a scale between `scaleAtMin` and `scaleAtMax`
// and eases the target's local scale towards it. Disabling the animator freezes the target as it stands.
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class GameObject;

class Animator : public Component {
 public:
  struct ScaleMotion {
    int parameter = 0;
    float inMin = -1, inMax = 1;
    Vec2 scaleAtMin{1, 1}, scaleAtMax{1, 1};
  };

  // The id of a parameter name; equal names give equal ids for the life of the process.
  static int StringToHash(const std::string& name);

  void SetFloat(int id, float value) { _floats[id] = value; }
  // 0 for a parameter never set.
  float GetFloat(int id) const;

  std::vector<ScaleMotion> scaleMotions;
  GameObject* target = nullptr;  // null: the animator's own object
  float easing = 14;             // per second: how fast the scale approaches its goal

  void LateUpdate() override;

 private:
  std::map<int, float> _floats;
};

}  // namespace vantry::engine
