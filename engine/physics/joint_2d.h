#pragma once
// Base of the 2D joints. A joint sits on an object with a Rigidbody2D (one is added when missing) and
// ties that body to `connectedBody`, or to the world when that is null. Anchors are in the local
// coordinates of the owner's and the connected body's objects (for the world: world coordinates).
// After every physics step a joint whose reaction force exceeds `breakForce` (or whose reaction torque
// exceeds `breakTorque`) is removed: OnJointBreak2D reaches every behaviour of the owner object, then
// the component is destroyed. Changes through the setters are applied before the next step.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigidbody_2d.h"
#include "engine/reflect/type_info.h"

class b2Body;
class b2Joint;
class b2World;

namespace engine {

class PhysicsWorld2D;
class Rigidbody2D;

class Joint2D : public Behaviour {
 public:
  Rigidbody2D* attachedRigidbody() const;
  Rigidbody2D* connectedBody() const { return connectedBody_.get(); }
  void SetConnectedBody(Rigidbody2D* body);
  bool enableCollision() const { return enableCollision_; }
  void SetEnableCollision(bool enable);
  float breakForce() const { return breakForce_; }
  void SetBreakForce(float force) { breakForce_ = force; }
  float breakTorque() const { return breakTorque_; }
  void SetBreakTorque(float torque) { breakTorque_ = torque; }

  // Measured in the last physics step: zero before the first one; once broken, the force that broke it.
  glm::vec2 reactionForce() const { return reactionForce_; }
  float reactionTorque() const { return reactionTorque_; }
  // From the solver's current impulses for a step of `timeStep` seconds.
  glm::vec2 GetReactionForce(float timeStep) const;
  float GetReactionTorque(float timeStep) const;
  bool isBroken() const { return broken_; }
  // The solver joint exists (both bodies live and the component enabled).
  bool isActive() const { return joint_ != nullptr; }

  // Engine side.
  b2Joint* joint() const { return joint_; }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  template <class T>
  static void ReflectJoint(Fields<T>& f) {
    f.Field("connectedBody", &Joint2D::connectedBody_)
        .Field("enableCollision", &Joint2D::enableCollision_)
        .Field("breakForce", &Joint2D::breakForce_)
        .Field("breakTorque", &Joint2D::breakTorque_);
  }
  // Creates the solver joint between the owner's body `a` and `b` (the connected body or the ground).
  virtual b2Joint* CreateJoint(b2World& world, b2Body* a, b2Body* b) = 0;
  // Asks for the solver joint to be built again before the next step.
  void MarkDirty();
  Transform* connectedTransform() const;

  Ref<Rigidbody2D> connectedBody_;
  bool enableCollision_ = false;
  float breakForce_ = kInfinity;
  float breakTorque_ = kInfinity;

 private:
  friend class PhysicsWorld2D;
  friend class Rigidbody2D;

  PhysicsWorld2D& physics() const;
  void Build();
  void DestroyJoint();
  void Break();

  b2Joint* joint_ = nullptr;
  Rigidbody2D* builtOwner_ = nullptr;
  Rigidbody2D* builtConnected_ = nullptr;
  bool dirty_ = true;
  bool broken_ = false;
  bool registered_ = false;
  glm::vec2 reactionForce_{0};
  float reactionTorque_ = 0;
  glm::vec2 peakForce_{0};  // largest reaction over the sub-steps of a step
  float peakTorque_ = 0;
  uint64_t registrationSeq_ = 0;
  size_t registrationSlot_ = SIZE_MAX;  // place in the physics world's list of joints
};

// Joints with an anchor on each side.
class AnchoredJoint2D : public Joint2D {
 public:
  glm::vec2 anchor() const { return anchor_; }
  void SetAnchor(glm::vec2 anchor);
  // With automatic configuration the connected anchor is computed (and stored) whenever the joint is
  // built, so that it starts where the owner's anchor is.
  glm::vec2 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(glm::vec2 anchor);
  bool autoConfigureConnectedAnchor() const { return autoConfigureConnectedAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on);

 protected:
  template <class T>
  static void ReflectAnchored(Fields<T>& f) {
    ReflectJoint(f);
    f.Field("anchor", &AnchoredJoint2D::anchor_)
        .Field("connectedAnchor", &AnchoredJoint2D::connectedAnchor_)
        .Field("autoConfigureConnectedAnchor", &AnchoredJoint2D::autoConfigureConnectedAnchor_);
  }
  // World positions of both anchors; fills the connected anchor first when configured automatically.
  void ResolveAnchors(glm::vec2& ownerWorld, glm::vec2& connectedWorld);
  // Logs and answers false when an anchor cannot be given to Box2D.
  bool AnchorsInRange(glm::vec2 ownerWorld, glm::vec2 connectedWorld) const;

  glm::vec2 anchor_{0};
  glm::vec2 connectedAnchor_{0};
  bool autoConfigureConnectedAnchor_ = true;
};

}  // namespace engine
