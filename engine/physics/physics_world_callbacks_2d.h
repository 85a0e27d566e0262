#pragma once
// Box2D's callbacks into the physics world: contact begin and end, the layer filter, and joints Box2D
// destroys along with their body. Private to the physics sources.
#include <box2d/box2d.h>

#include "engine/physics/physics_world_2d.h"

namespace engine {

class PhysicsWorld2D::Listener : public b2ContactListener, public b2ContactFilter, public b2DestructionListener {
 public:
  explicit Listener(PhysicsWorld2D& p) : p_(p) {}
  void BeginContact(b2Contact* contact) override { p_.OnBeginContact(contact); }
  void EndContact(b2Contact* contact) override { p_.OnEndContact(contact); }
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override { return p_.ShouldCollide(a, b); }
  void SayGoodbye(b2Joint* joint) override { p_.OnJointDestroyedByBox2D(joint); }
  void SayGoodbye(b2Fixture*) override {}

 private:
  PhysicsWorld2D& p_;
};

}  // namespace engine
