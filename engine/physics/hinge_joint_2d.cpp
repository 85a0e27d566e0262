/*
 * Pins two bodies together at their anchors with a Box2D revolute joint and reports its angle and
 * speed in degrees.
 */
#include "engine/physics/hinge_joint_2d.h"

#include "engine/physics/physics_internal.h"

namespace engine {

void HingeJoint2D::Reflect(Fields<HingeJoint2D>& f) { ReflectAnchored(f); }
SPANFOLK_REGISTER_COMPONENT(HingeJoint2D);

b2Joint* HingeJoint2D::CreateJoint(b2World& world, b2Body* a, b2Body* b) {
  glm::vec2 ownerWorld, connectedWorld;
  ResolveAnchors(ownerWorld, connectedWorld);
  if (!AnchorsInRange(ownerWorld, connectedWorld)) return nullptr;
  b2RevoluteJointDef def;
  def.bodyA = a;
  def.bodyB = b;
  def.localAnchorA = a->GetLocalPoint(ToB2(ownerWorld));
  def.localAnchorB = b->GetLocalPoint(ToB2(connectedWorld));
  // Makes the present pose the zero angle. With the bodies at 0.5 and 0.8 radians it is 0.3;
  // turning the second to 1.3 then reads 0.5 radians, about 28.6 degrees.
  def.referenceAngle = b->GetAngle() - a->GetAngle();
  def.collideConnected = enableCollision_;
  return world.CreateJoint(&def);
}

float HingeJoint2D::jointAngle() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? glm::degrees(j->GetJointAngle()) : 0.0f;
}

float HingeJoint2D::jointSpeed() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint());
  return j ? glm::degrees(j->GetJointSpeed()) : 0.0f;
}

}  // namespace engine
