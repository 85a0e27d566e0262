/*
 * Builds a Box2D distance joint that holds two anchors at a fixed length or within a greatest one.
 * The setters store a value and mark the joint dirty; CreateJoint then reads them together when
 * the joint is rebuilt.
 */
#include "engine/physics/distance_joint_2d.h"

#include <algorithm>

#include "engine/physics/physics_internal.h"

namespace engine {

void DistanceJoint2D::Reflect(Fields<DistanceJoint2D>& f) {
  ReflectAnchored(f);
  f.Field("distance", &DistanceJoint2D::distance_)
      .Field("autoConfigureDistance", &DistanceJoint2D::autoConfigureDistance_)
      .Field("maxDistanceOnly", &DistanceJoint2D::maxDistanceOnly_);
}
SPANFOLK_REGISTER_COMPONENT(DistanceJoint2D);

// While automatic configuration is on, the next build replaces this value with the measured one.
void DistanceJoint2D::SetDistance(float distance) {
  if (!std::isfinite(distance)) return;
  distance_ = distance;
  MarkDirty();
}

void DistanceJoint2D::SetAutoConfigureDistance(bool on) {
  autoConfigureDistance_ = on;
  MarkDirty();
}

void DistanceJoint2D::SetMaxDistanceOnly(bool on) {
  maxDistanceOnly_ = on;
  MarkDirty();
}

b2Joint* DistanceJoint2D::CreateJoint(b2World& world, b2Body* a, b2Body* b) {
  glm::vec2 ownerWorld, connectedWorld;
  ResolveAnchors(ownerWorld, connectedWorld);
  if (!AnchorsInRange(ownerWorld, connectedWorld)) return nullptr;
  // If the connected anchor is automatic too, both anchors coincide: the distance is stored as 0
  // and the clamp below raises the length to b2_linearSlop.
  if (autoConfigureDistance_) distance_ = glm::length(connectedWorld - ownerWorld);
  const float length = std::clamp(std::isfinite(distance_) ? distance_ : 0.0f, b2_linearSlop, 2 * kMaxCoordinate);
  b2DistanceJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(ToB2(ownerWorld));
  def.localAnchorB = b->GetLocalPoint(ToB2(connectedWorld));
  def.length = length;
  // A lower limit near zero lets the anchors approach freely, like a slack rope.
  def.minLength = maxDistanceOnly_ ? b2_linearSlop : length;
  def.maxLength = length;
  def.stiffness = 0;
  def.damping = 0;
  def.collideConnected = enableCollision_;
  return world.CreateJoint(&def);
}

}  // namespace engine
