/*
 * Manages the life of a Box2D joint behind a component. Enabling registers it with the physics
 * world and makes sure its object has a body; setters only mark it dirty, and Build later replaces
 * the solver joint using the CreateJoint of the subclass. Anchors are resolved to world points
 * first, so that subclasses can convert them to each body's own space.
 */
#include "engine/physics/joint_2d.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

PhysicsWorld2D& Joint2D::physics() const { return world().GetSystem<PhysicsWorld2D>(); }

// Looks only at the joint's own object, whereas a collider also searches the parents.
Rigidbody2D* Joint2D::attachedRigidbody() const {
  for (auto& c : gameObject().components())
    if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()); rb && rb->IsAlive() && rb->alive()) return rb;
  return nullptr;
}

Transform* Joint2D::connectedTransform() const {
  Rigidbody2D* cb = connectedBody_.get();
  return cb ? &cb->transform() : nullptr;
}

// The joint's own flag is set in any case; the world's flag, which tells it that some joint needs
// work, only once the joint is registered.
void Joint2D::MarkDirty() {
  dirty_ = true;
  if (registered_) physics().jointsDirty_ = true;
}

void Joint2D::SetConnectedBody(Rigidbody2D* body) {
  connectedBody_ = Ref<Rigidbody2D>(body);
  MarkDirty();
}

void Joint2D::SetEnableCollision(bool enable) {
  enableCollision_ = enable;
  MarkDirty();
}

// Box2D wants the inverse time step: 0.02 seconds become 50. A zero, negative or NaN step gives
// zero.
glm::vec2 Joint2D::GetReactionForce(float timeStep) const {
  if (!joint_ || !(timeStep > 0)) return glm::vec2(0);
  return ToGlm(joint_->GetReactionForce(1.0f / timeStep));
}

float Joint2D::GetReactionTorque(float timeStep) const {
  if (!joint_ || !(timeStep > 0)) return 0;
  return joint_->GetReactionTorque(1.0f / timeStep);
}

void Joint2D::OnEnable() {
  if (gameObject().isTemplate()) return;
  // Comes before MarkDirty, which would otherwise not reach the world.
  physics().Register(*this);
  if (!attachedRigidbody()) {
    // A joint always moves a body of its own object.
    Log("Joint2D on '" + name() + "': adding the Rigidbody2D it needs");
    gameObject().AddComponent<Rigidbody2D>();
  }
  MarkDirty();
}

void Joint2D::OnDisable() {
  DestroyJoint();
  MarkDirty();
}

void Joint2D::OnDestroy() {
  DestroyJoint();
  // Refused during the step: Box2D must not hand this component back when it removes the joint.
  if (joint_) joint_->GetUserData().pointer = 0;
  physics().Unregister(*this);
}

void Joint2D::DestroyJoint() {
  if (joint_) {
    PhysicsWorld2D& p = physics();
    // Keeps joint_ while Box2D still owns the joint, so the pointer stays valid for a later
    // attempt.
    if (p.locked()) {
      LogError("Joint2D: cannot be removed during the physics step");
      return;
    }
    p.box2d().DestroyJoint(joint_);
  }
  joint_ = nullptr;
  builtOwner_ = builtConnected_ = nullptr;
  reactionForce_ = glm::vec2(0);
  reactionTorque_ = 0;
}

void Joint2D::Build() {
  // Cleared first, so a build that gives up below is not repeated until something marks the joint
  // dirty again.
  dirty_ = false;
  DestroyJoint();
  if (broken_) return;
  Rigidbody2D* owner = attachedRigidbody();
  if (!owner) {
    LogWarning("Joint2D on '" + name() + "': no Rigidbody2D to move");
    return;
  }
  // A connected body that has been destroyed leaves the joint idle, not pinned to the world.
  if (connectedBody_.token() && !connectedBody_) return;
  Rigidbody2D* other = connectedBody_.get();
  if (other == owner) {
    LogWarning("Joint2D on '" + name() + "': connected to its own body");
    return;
  }
  owner->EnsureBody();
  if (other) other->EnsureBody();
  if (!owner->body_ || (other && !other->body_)) return;
  PhysicsWorld2D& p = physics();
  // With no connected body the ground body stands in, which ties the owner to the world.
  b2Joint* j = CreateJoint(p.box2d(), owner->body_, other ? other->body_ : p.groundBody());
  if (!j) return;
  j->GetUserData().pointer = reinterpret_cast<uintptr_t>(this);
  joint_ = j;
  builtOwner_ = owner;
  builtConnected_ = other;
}

// ---- AnchoredJoint2D ----

void AnchoredJoint2D::SetAnchor(glm::vec2 anchor) {
  if (!Finite(anchor)) return;
  anchor_ = anchor;
  MarkDirty();
}

void AnchoredJoint2D::SetConnectedAnchor(glm::vec2 anchor) {
  if (!Finite(anchor)) return;
  connectedAnchor_ = anchor;
  MarkDirty();
}

void AnchoredJoint2D::SetAutoConfigureConnectedAnchor(bool on) {
  autoConfigureConnectedAnchor_ = on;
  MarkDirty();
}

bool AnchoredJoint2D::AnchorsInRange(glm::vec2 ownerWorld, glm::vec2 connectedWorld) const {
  if (InRange(ownerWorld) && InRange(connectedWorld)) return true;
  LogError("Joint2D on '" + name() + "': an anchor is not finite or beyond " +
           std::to_string(static_cast<int>(kMaxCoordinate)) + "; no joint");
  return false;
}

// In automatic mode the connected anchor is overwritten. With unrotated, unscaled objects, an
// anchor of (1, 0) on an owner at (2, 0) lies at (3, 0); for a connected body at (5, 0) the stored
// anchor becomes (-2, 0).
void AnchoredJoint2D::ResolveAnchors(glm::vec2& ownerWorld, glm::vec2& connectedWorld) {
  ownerWorld = glm::vec2(transform().TransformPoint(glm::vec3(anchor_, 0)));
  Transform* ct = connectedTransform();
  if (autoConfigureConnectedAnchor_) {
    connectedWorld = ownerWorld;
    connectedAnchor_ = ct ? glm::vec2(ct->InverseTransformPoint(glm::vec3(ownerWorld, 0))) : ownerWorld;
  } else {
    connectedWorld = ct ? glm::vec2(ct->TransformPoint(glm::vec3(connectedAnchor_, 0))) : connectedAnchor_;
  }
}

}  // namespace engine
