/*
 * Eases the target's local scale once per LateUpdate towards goals computed from the stored
 * floats; motions run in vector order, each starting from the scale the one before left.
 */
#include "engine/Animator.h"

#include <algorithm>
#include <functional>

#include "engine/GameObject.h"
#include "engine/Time.h"

namespace vantry::engine {

int Animator::StringToHash(const std::string& name) {
  return static_cast<int>(std::hash<std::string>{}(name)&0x7fffffff);
}

float Animator::GetFloat(int id) const {
  auto it = _floats.find(id);
  return it == _floats.end() ? 0.0f : it->second;
}

void Animator::LateUpdate() {
  GameObject& t = target ? *target : Object();
  // Clamped so a long frame lands on the goal instead of overshooting: 14 * 0.1 s gives 1.4, taken
  // as 1.
  float k = std::clamp(easing * Time::DeltaTime(), 0.0f, 1.0f);
  for (const ScaleMotion& m : scaleMotions) {
    float span = m.inMax - m.inMin;
    float u = span != 0 ? std::clamp((GetFloat(m.parameter) - m.inMin) / span, 0.0f, 1.0f) : 0.0f;
    Vec2 goal = m.scaleAtMin + (m.scaleAtMax - m.scaleAtMin) * u;
    t.transform.localScale = t.transform.localScale + (goal - t.transform.localScale) * k;
  }
}

}  // namespace vantry::engine
