/*
 * Takes a one-time snapshot of a running physics world, so that it can be stepped without any
 * engine code around it. The constructor does all the copying, bodies with their fixtures first
 * and then joints, because a joint finds its two ends through the source-to-copy map that the
 * bodies fill. After that the two worlds share nothing: later changes in the source don't reach
 * the copy, and Step advances only the copy.
 */
#pragma once
// A plain b2World copied from the engine's: bodies in creation order (Box2D lists the newest first) so
// that islands and solver order match, fixtures with the layer matrix as their filters, and the
// revolute and distance joints. The benchmarks step it beside the engine's world as its physics floor.
#include <box2d/box2d.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics.h"

namespace bench_support {

struct RawBox2DCopy {
  // Owns every copied body and joint, so pointers from CopyOf and the second halves of `pairs` die
  // with it.
  std::unique_ptr<b2World> world;
  // Overwritten in the constructor with the engine's settings, so that both worlds do the same
  // solver work per step.
  int velocityIterations = 8, positionIterations = 3, subSteps = 1;
  int skippedJoints = 0;                           // joints of another kind, left out
  std::vector<std::pair<b2Body*, b2Body*>> pairs;  // the engine's body, its copy

  explicit RawBox2DCopy(engine::PhysicsWorld2D& physics) {
    b2World& src = physics.box2d();
    world = std::make_unique<b2World>(src.GetGravity());
    velocityIterations = physics.velocityIterations();
    positionIterations = physics.positionIterations();
    subSteps = physics.subSteps();
    std::vector<b2Body*> srcBodies;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) srcBodies.push_back(b);
    // Walking the collected list backwards undoes newest-first order: bodies made A, B, C are
    // listed C, B, A and copied A, B, C.
    for (auto it = srcBodies.rbegin(); it != srcBodies.rend(); ++it) CopyBody(physics, **it);
    std::vector<b2Joint*> srcJoints;
    for (b2Joint* j = src.GetJointList(); j; j = j->GetNext()) srcJoints.push_back(j);
    for (auto it = srcJoints.rbegin(); it != srcJoints.rend(); ++it) CopyJoint(**it);
  }

  // Looks up by address alone and returns null for a body that was not there when the copy was
  // made.
  b2Body* CopyOf(const b2Body* source) const {
    auto it = bodies_.find(source);
    return it == bodies_.end() ? nullptr : it->second;
  }

  // Splits dt evenly: 0.02 with 4 substeps gives four world steps of 0.005, each with the full
  // iteration counts.
  void Step(float dt) {
    for (int i = 0; i < subSteps; ++i)
      world->Step(dt / static_cast<float>(subSteps), velocityIterations, positionIterations);
  }

 private:
  void CopyBody(engine::PhysicsWorld2D& physics, b2Body& b) {
    b2BodyDef def;
    def.type = b.GetType();
    def.position = b.GetPosition();
    def.angle = b.GetAngle();
    def.linearVelocity = b.GetLinearVelocity();
    def.angularVelocity = b.GetAngularVelocity();
    def.linearDamping = b.GetLinearDamping();
    def.angularDamping = b.GetAngularDamping();
    def.gravityScale = b.GetGravityScale();
    def.fixedRotation = b.IsFixedRotation();
    def.bullet = b.IsBullet();
    def.enabled = b.IsEnabled();
    def.awake = b.IsAwake();
    def.allowSleep = b.IsSleepingAllowed();
    b2Body* copy = world->CreateBody(&def);
    bodies_[&b] = copy;
    pairs.emplace_back(&b, copy);
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
    for (auto fit = fixtures.rbegin(); fit != fixtures.rend(); ++fit) {
      b2Fixture* f = *fit;
      b2FixtureDef fd;
      // Box2D clones the shape in CreateFixture, so lending it the source's pointer is enough.
      fd.shape = f->GetShape();
      fd.density = 0;  // the mass is copied whole below
      fd.friction = f->GetFriction();
      fd.restitution = f->GetRestitution();
      fd.isSensor = f->IsSensor();
      fd.filter = f->GetFilterData();
      // A fixture without a collider in its user data keeps the filter copied above. Otherwise the
      // layer becomes a bit, layer 5 giving 1 << 5 = 0x0020; the group index stays as copied.
      if (auto* collider = reinterpret_cast<engine::Collider2D*>(f->GetUserData().pointer)) {
        const int layer = collider->gameObject().layer();
        fd.filter.categoryBits = static_cast<uint16>(1u << (layer & 15));
        fd.filter.maskBits = static_cast<uint16>(physics.GetLayerCollisionMask(layer) & 0xFFFF);
      }
      copy->CreateFixture(&fd);
    }
    // Must follow the fixtures, since it replaces whatever mass the body has by then. Only dynamic
    // bodies carry mass in Box2D.
    if (b.GetType() == b2_dynamicBody) {
      b2MassData md;
      b.GetMassData(&md);
      copy->SetMassData(&md);
    }
  }

  void CopyJoint(b2Joint& j) {
    b2Body* a = CopyOf(j.GetBodyA());
    b2Body* b = CopyOf(j.GetBodyB());
    switch (j.GetType()) {
      case e_revoluteJoint: {
        auto& r = static_cast<b2RevoluteJoint&>(j);
        b2RevoluteJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA = r.GetLocalAnchorA();
        def.localAnchorB = r.GetLocalAnchorB();
        // Copied rather than derived from the current pose: on a hinge already turned by 0.3 rad,
        // a fresh reference angle would shift its limits by that much.
        def.referenceAngle = r.GetReferenceAngle();
        def.enableLimit = r.IsLimitEnabled();
        def.lowerAngle = r.GetLowerLimit();
        def.upperAngle = r.GetUpperLimit();
        def.enableMotor = r.IsMotorEnabled();
        def.motorSpeed = r.GetMotorSpeed();
        def.maxMotorTorque = r.GetMaxMotorTorque();
        def.collideConnected = r.GetCollideConnected();
        world->CreateJoint(&def);
        break;
      }
      case e_distanceJoint: {
        auto& d = static_cast<b2DistanceJoint&>(j);
        b2DistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA = d.GetLocalAnchorA();
        def.localAnchorB = d.GetLocalAnchorB();
        def.length = d.GetLength();
        def.minLength = d.GetMinLength();
        def.maxLength = d.GetMaxLength();
        def.stiffness = d.GetStiffness();
        def.damping = d.GetDamping();
        def.collideConnected = d.GetCollideConnected();
        world->CreateJoint(&def);
        break;
      }
      default:
        // A count above zero means the copy has fewer constraints than the source, so step times
        // are not like for like.
        ++skippedJoints;
        break;
    }
  }

  std::map<const b2Body*, b2Body*> bodies_;
};

}  // namespace bench_support
