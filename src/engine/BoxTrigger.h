#pragma once
// BoxTrigger: a 2D box (the object's transform.size scaled, centred at its position plus `offset`, turned
// with the object's rotation) that reports contacts. A contact is reported only between two triggers on
// different objects of which at least one belongs to a moving body (a KinematicBody on the object or one
// of its ancestors), so fixed scenery never reports against fixed scenery.
//
// Order of reporting when a contact begins (once; a lasting contact is not reported again):
// first every component of the object on the moving-body side gets OnTriggerEnter2D(other trigger), then
// every component of the other side's object, each side's components in the order they were added. When
// both or neither side moves, the trigger created first reports first. Contacts that begin in the same
// frame are reported pair by pair, in the creation order of their triggers.

#include "engine/Component.h"
#include "engine/Geometry.h"

namespace vantry::engine {

class BoxTrigger : public Component {
 public:
  Vec2 offset;      // from the object's position, in the object's local units
  Vec2 size{1, 1};  // local units; scaled by the object's world scale

  // The four corners in world units, counter-clockwise.
  void Corners(Vec2 out[4]) const;
  bool Overlaps(const BoxTrigger& other) const;
  bool OnMovingBody() const;
};

// Marks an object (and its children) as moving, so its triggers report contacts.
class KinematicBody : public Component {};

}  // namespace vantry::engine
