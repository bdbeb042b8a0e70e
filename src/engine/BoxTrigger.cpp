/*
 * Finds contact between two rotated boxes by projecting their world corners onto edge normals.
 * Separated tries the normals of its first box only, so Overlaps calls it twice with the roles
 * swapped.
 */
#include "engine/BoxTrigger.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace vantry::engine {

void BoxTrigger::Corners(Vec2 out[4]) const {
  Vec2 scale = Object().WorldScale();
  float angle = Object().WorldRotation();
  Vec2 center = Object().WorldPosition() + Rotate({offset.x * scale.x, offset.y * scale.y}, angle);
  // A mirroring (negative) scale still gives positive half extents, which keeps the corners
  // counter-clockwise.
  float hx = std::fabs(size.x * scale.x) / 2, hy = std::fabs(size.y * scale.y) / 2;
  const Vec2 local[4] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  for (int i = 0; i < 4; ++i) out[i] = center + Rotate(local[i], angle);
}

namespace {
// Separating-axis test for two convex quadrilaterals.
bool Separated(const Vec2 a[4], const Vec2 b[4]) {
  for (int i = 0; i < 4; ++i) {
    Vec2 edge = a[(i + 1) % 4] - a[i];
    // The axis needs no normalising, since its length stretches both projections alike.
    Vec2 axis{-edge.y, edge.x};
    float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
    for (int k = 0; k < 4; ++k) {
      float pa = a[k].x * axis.x + a[k].y * axis.y;
      float pb = b[k].x * axis.x + b[k].y * axis.y;
      minA = std::min(minA, pa), maxA = std::max(maxA, pa);
      minB = std::min(minB, pb), maxB = std::max(maxB, pb);
    }
    // Strict comparison: boxes that just touch, such as maxA 1 and minB 1, count as overlapping.
    if (maxA < minB || maxB < minA) return true;
  }
  return false;
}
}  // namespace

bool BoxTrigger::Overlaps(const BoxTrigger& other) const {
  Vec2 a[4], b[4];
  Corners(a);
  other.Corners(b);
  return !Separated(a, b) && !Separated(b, a);
}

bool BoxTrigger::OnMovingBody() const { return Object().GetComponentInParent<KinematicBody>() != nullptr; }

}  // namespace vantry::engine
