#include "engine/physics/rigidbody_2d.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"

namespace engine {

namespace {
b2BodyType BodyTypeOf(RigidbodyType2D t) {
  switch (t) {
    case RigidbodyType2D::Kinematic: return b2_kinematicBody;
    case RigidbodyType2D::Static: return b2_staticBody;
    default: return b2_dynamicBody;
  }
}
}  // namespace

void Rigidbody2D::Reflect(Fields<Rigidbody2D>& f) {
  f.Field("bodyType", &Rigidbody2D::bodyType_)
      .Field("mass", &Rigidbody2D::mass_)
      .Field("gravityScale", &Rigidbody2D::gravityScale_)
      .Field("drag", &Rigidbody2D::drag_)
      .Field("angularDrag", &Rigidbody2D::angularDrag_)
      .Field("constraints", &Rigidbody2D::constraints_)
      .Field("simulated", &Rigidbody2D::simulated_);
}
SPANFOLK_REGISTER_COMPONENT(Rigidbody2D);

PhysicsWorld2D& Rigidbody2D::physics() const {
  return physics_ ? *physics_ : world().GetSystem<PhysicsWorld2D>();
}

// ---- lifecycle ----

void Rigidbody2D::Awake() { EnsureBody(); }

void Rigidbody2D::OnEnable() {
  EnsureBody();
  if (body_ && simulated_ && !body_->IsEnabled()) body_->SetEnabled(true);
}

void Rigidbody2D::OnDisable() {
  if (!body_ || !body_->IsEnabled()) return;
  PhysicsWorld2D& p = physics();
  // This body's colliders are the side going away: only the colliders they touched hear the exit.
  auto colliders = attachedColliders();
  for (auto* c : colliders) c->removing_ = true;
  p.BeginRemoval();
  body_->SetEnabled(false);
  p.EndRemoval();
  for (auto* c : colliders) c->removing_ = false;
}

void Rigidbody2D::OnDestroy() {
  dying_ = true;
  if (!body_) {
    if (physics_) physics_->Unregister(*this);
    return;
  }
  PhysicsWorld2D& p = physics();
  // Joints at this body go first, so none is left pointing at a destroyed body. Box2D's list of the
  // body's joints finds them without a look through every joint of the world.
  std::vector<Joint2D*> joints;
  for (b2JointEdge* e = body_->GetJointList(); e; e = e->next)
    if (auto* j = reinterpret_cast<Joint2D*>(e->joint->GetUserData().pointer);
        j && (j->builtOwner_ == this || j->builtConnected_ == this) && std::find(joints.begin(), joints.end(), j) == joints.end())
      joints.push_back(j);
  for (auto* j : joints) {
    j->DestroyJoint();
    j->MarkDirty();
  }
  if (constraintJoint_) {
    p.box2d().DestroyJoint(constraintJoint_);
    constraintJoint_ = nullptr;
  }
  auto colliders = attachedColliders();
  for (auto* c : colliders) c->Detach(/*removal=*/true);
  // A collider that built no fixture still names this body: it looks for its body afresh.
  for (auto* c : std::vector<Collider2D*>(colliders_)) c->SetBody(nullptr);
  DestroyBody();
  p.Unregister(*this);
  // Colliders that stay behind (this component alone was destroyed) shape the next body up, or none.
  for (auto* c : colliders)
    if (c->IsAlive() && c->isActiveAndEnabled()) c->Attach();
}

void Rigidbody2D::EnsureBody() {
  // Not before its creation step: only a woken body is sure to hear OnDestroy and leave the world.
  // A collider or joint that asks earlier is attached when the body wakes.
  if (body_ || dying_ || !IsAlive() || !hasAwoken()) return;
  if (gameObject().isTemplate()) return;
  PhysicsWorld2D& p = world().GetSystem<PhysicsWorld2D>();
  physics_ = &p;
  if (p.locked()) {
    LogError("Rigidbody2D: cannot create a body during the physics step");
    return;
  }
  Pose2D pose = ReadPose(transform());
  if (!InRange(pose.position) || !std::isfinite(pose.degrees)) {
    if (!poseRefused_)
      LogError("Rigidbody2D on '" + name() + "': position or rotation is not finite or beyond " +
               std::to_string(static_cast<int>(kMaxCoordinate)) + "; no body");
    poseRefused_ = true;
    return;
  }
  poseRefused_ = false;
  if (!std::isfinite(gravityScale_) || !std::isfinite(drag_) || !std::isfinite(angularDrag_)) {
    LogError("Rigidbody2D on '" + name() + "': gravity scale or drag is not finite; using the default");
    if (!std::isfinite(gravityScale_)) gravityScale_ = 1;
    if (!std::isfinite(drag_)) drag_ = 0;
    if (!std::isfinite(angularDrag_)) angularDrag_ = 0.05f;
  }
  b2BodyDef def;
  def.type = BodyTypeOf(bodyType_);
  def.position = engine::ToB2(pose.position);
  def.angle = glm::radians(pose.degrees);
  def.gravityScale = gravityScale_;
  def.linearDamping = std::max(0.0f, drag_);
  def.angularDamping = std::max(0.0f, angularDrag_);
  def.fixedRotation = (constraints_ & kFreezeRotation) != 0;
  def.linearVelocity = engine::ToB2(pendingVelocity_);
  def.angularVelocity = glm::radians(pendingAngularVelocity_);
  def.enabled = simulated_ && gameObject().activeInHierarchy() && enabled();
  // Lets a joint Box2D removes with the body find its owner (the frozen-position constraint).
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = p.box2d().CreateBody(&def);
  MarkSynced(pose);
  p.Register(*this);
  // A move asked for before the body existed is made in the next step.
  if (hasMovePosition_ || hasMoveRotation_) p.movesPending_ = true;
  // Colliders below that were static (or on a body further up) now belong to this body.
  for (auto* c : gameObject().GetComponentsInChildren<Collider2D>())
    if (c->IsAlive() && c->isActiveAndEnabled() && c->FindBody() == this && c->body_ != this) c->Reattach();
  ApplyMass();
  ApplyConstraints();
}

void Rigidbody2D::DestroyBody() {
  if (!body_) return;
  PhysicsWorld2D& p = physics();
  p.BeginRemoval();
  p.box2d().DestroyBody(body_);
  body_ = nullptr;
  p.EndRemoval();
}

// ---- mass and constraints ----

void Rigidbody2D::ApplyMass() {
  if (!body_ || body_->GetType() != b2_dynamicBody) return;
  if (!(mass_ > 0) || !std::isfinite(mass_)) {
    LogWarning("Rigidbody2D on '" + name() + "': mass " + std::to_string(mass_) + " is not positive; using 0.0001");
    mass_ = 0.0001f;
  }
  // The solid shapes' own mass properties at unit density, summed in double: Box2D's float sum
  // cancels to a non-positive inertia (and asserts) for shapes far from the body's origin.
  double area = 0, cx = 0, cy = 0, originI = 0;
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) {
    if (f->IsSensor()) continue;
    b2MassData m;
    f->GetShape()->ComputeMass(&m, 1.0f);
    area += m.mass;
    cx += double(m.mass) * m.center.x;
    cy += double(m.mass) * m.center.y;
    originI += m.I;
  }
  b2MassData md;
  md.mass = mass_;
  md.center.SetZero();
  md.I = 0;
  if (area > 0) {
    cx /= area;
    cy /= area;
    const double c2 = cx * cx + cy * cy;
    // Inertia about the centre, scaled to the set mass. Box2D asserts on a non-positive central
    // inertia, so a body too thin to turn is given none (it then does not rotate).
    const double central = std::max(0.0, (originI - area * c2) * (mass_ / area));
    md.center.Set(static_cast<float>(cx), static_cast<float>(cy));
    md.I = central > 1e-6 * (1.0 + mass_ * c2) ? static_cast<float>(central + mass_ * c2) : 0.0f;
  }
  body_->SetMassData(&md);
}

void Rigidbody2D::ApplyConstraints() {
  if (!body_) return;
  PhysicsWorld2D& p = physics();
  const bool fixed = (constraints_ & kFreezeRotation) != 0;
  if (body_->IsFixedRotation() != fixed) {
    // Box2D recomputes the mass from collider density here; the set mass is put back.
    body_->SetFixedRotation(fixed);
    ApplyMass();
  }
  const int pos = constraints_ & kFreezePosition;
  if (constraintJoint_) {
    p.box2d().DestroyJoint(constraintJoint_);
    constraintJoint_ = nullptr;
  }
  constraintJointFlags_ = pos;
  if (pos == 0) return;
  // Frozen axes are held by a joint to the ground at the current position: a pin for both axes,
  // a line joint (free along the other axis, free to turn) for one.
  const b2Vec2 at = body_->GetWorldCenter();
  if (pos == kFreezePosition) {
    b2RevoluteJointDef def;
    def.Initialize(p.groundBody(), body_, at);
    constraintJoint_ = p.box2d().CreateJoint(&def);
  } else {
    b2WheelJointDef def;
    def.Initialize(p.groundBody(), body_, at, pos == kFreezePositionX ? b2Vec2(0, 1) : b2Vec2(1, 0));
    def.stiffness = 0;
    def.damping = 0;
    constraintJoint_ = p.box2d().CreateJoint(&def);
  }
}

// ---- properties ----

void Rigidbody2D::SetBodyType(RigidbodyType2D type) {
  if (static_cast<int>(type) < 0 || static_cast<int>(type) > 2) {
    LogError("Rigidbody2D.SetBodyType: unknown body type");
    return;
  }
  bodyType_ = type;
  if (!body_ || body_->GetType() == BodyTypeOf(type)) return;
  PhysicsWorld2D& p = physics();
  if (p.locked()) return;
  // Box2D drops the body's contacts here; the next step finds them again, so nobody hears an exit.
  p.BeginRebuild();
  body_->SetType(BodyTypeOf(type));
  p.EndRebuild();
  ApplyMass();
  body_->SetAwake(true);
}

void Rigidbody2D::SetIsKinematic(bool kinematic) {
  SetBodyType(kinematic ? RigidbodyType2D::Kinematic : RigidbodyType2D::Dynamic);
}

void Rigidbody2D::SetMass(float mass) {
  mass_ = mass;
  ApplyMass();
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!std::isfinite(scale)) {
    LogError("Rigidbody2D.SetGravityScale: value must be finite on '" + name() + "'");
    return;
  }
  gravityScale_ = scale;
  if (body_) {
    body_->SetGravityScale(scale);
    body_->SetAwake(true);
  }
}

void Rigidbody2D::SetDrag(float drag) {
  if (!std::isfinite(drag)) {
    LogError("Rigidbody2D.SetDrag: value must be finite on '" + name() + "'");
    return;
  }
  drag_ = drag;
  if (body_) body_->SetLinearDamping(std::max(0.0f, drag));
}

void Rigidbody2D::SetAngularDrag(float drag) {
  if (!std::isfinite(drag)) {
    LogError("Rigidbody2D.SetAngularDrag: value must be finite on '" + name() + "'");
    return;
  }
  angularDrag_ = drag;
  if (body_) body_->SetAngularDamping(std::max(0.0f, drag));
}

void Rigidbody2D::SetSimulated(bool simulated) {
  simulated_ = simulated;
  if (!body_) return;
  if (simulated && isActiveAndEnabled()) {
    body_->SetEnabled(true);
  } else if (!simulated) {
    OnDisable();
  }
}

glm::vec2 Rigidbody2D::velocity() const { return body_ ? ToGlm(body_->GetLinearVelocity()) : pendingVelocity_; }

void Rigidbody2D::SetVelocity(glm::vec2 v) {
  if (!Finite(v)) {
    LogError("Rigidbody2D.SetVelocity: velocity must be finite on '" + name() + "'");
    return;
  }
  pendingVelocity_ = v;
  restoreLinear_ = false;
  if (body_) body_->SetLinearVelocity(engine::ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  return body_ ? glm::degrees(body_->GetAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!std::isfinite(degreesPerSecond)) return;
  // A body with frozen rotation does not turn, whoever asks.
  if (freezeRotation()) degreesPerSecond = 0;
  pendingAngularVelocity_ = degreesPerSecond;
  restoreAngular_ = false;
  if (body_) body_->SetAngularVelocity(glm::radians(degreesPerSecond));
}

glm::vec2 Rigidbody2D::position() const {
  if (body_) return ToGlm(body_->GetPosition());
  return ReadPose(transform()).position;
}

float Rigidbody2D::rotation() const {
  if (body_) return glm::degrees(body_->GetAngle());
  return ReadPose(transform()).degrees;
}

void Rigidbody2D::SetPosition(glm::vec2 p) {
  if (!InRange(p)) {
    LogError("Rigidbody2D.SetPosition: position must be finite on '" + name() + "'");
    return;
  }
  if (body_) {
    if (physics().locked()) return;
    // A turn of the transform not yet handed to the body is kept, not overwritten.
    const Pose2D pending = ReadPose(transform());
    const float angle = std::abs(WrapDelta(pending.degrees - syncedAngle_)) > 1e-3f
                            ? body_->GetAngle() + glm::radians(WrapDelta(pending.degrees - syncedAngle_))
                            : body_->GetAngle();
    body_->SetTransform(engine::ToB2(p), angle);
    body_->SetAwake(true);
    MarkSynced(WritePoseToTransform());
    if (constraints_ & kFreezePosition) ApplyConstraints();
  } else {
    glm::vec3 cur = transform().position();
    transform().SetPosition({p.x, p.y, cur.z});
  }
}

void Rigidbody2D::SetRotation(float degrees) {
  if (!std::isfinite(degrees)) return;
  if (body_) {
    if (physics().locked()) return;
    // A move of the transform not yet handed to the body is kept, not overwritten.
    const Pose2D pending = ReadPose(transform());
    const bool moved = std::abs(pending.position.x - syncedPosition_.x) > 1e-5f ||
                       std::abs(pending.position.y - syncedPosition_.y) > 1e-5f;
    const b2Vec2 at = moved && InRange(pending.position) ? engine::ToB2(pending.position) : body_->GetPosition();
    body_->SetTransform(at, glm::radians(degrees));
    body_->SetAwake(true);
    MarkSynced(WritePoseToTransform());
  } else {
    glm::vec3 e = transform().eulerAngles();
    transform().SetEulerAngles({e.x, e.y, degrees});
  }
}

void Rigidbody2D::SetConstraints(int flags) {
  constraints_ = static_cast<RigidbodyConstraints2D>(flags & kFreezeAll);
  ApplyConstraints();
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  SetConstraints(freeze ? (constraints_ | kFreezeRotation) : (constraints_ & ~kFreezeRotation));
}

void Rigidbody2D::MovePosition(glm::vec2 p) {
  if (!Finite(p)) return;
  hasMovePosition_ = true;
  movePosition_ = p;
  physics().movesPending_ = true;
}

void Rigidbody2D::MoveRotation(float degrees) {
  if (!std::isfinite(degrees)) return;
  hasMoveRotation_ = true;
  moveRotation_ = degrees;
  physics().movesPending_ = true;
}

void Rigidbody2D::AddForce(glm::vec2 force, ForceMode2D mode) {
  if (!body_ || !Finite(force)) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulseToCenter(engine::ToB2(force), true);
  else body_->ApplyForceToCenter(engine::ToB2(force), true);
}

void Rigidbody2D::AddForceAtPosition(glm::vec2 force, glm::vec2 point, ForceMode2D mode) {
  if (!body_ || !Finite(force) || !Finite(point)) return;
  if (mode == ForceMode2D::Impulse) body_->ApplyLinearImpulse(engine::ToB2(force), engine::ToB2(point), true);
  else body_->ApplyForce(engine::ToB2(force), engine::ToB2(point), true);
}

void Rigidbody2D::AddTorque(float torque, ForceMode2D mode) {
  if (!body_ || !std::isfinite(torque)) return;
  // Torque in degree units, as rotation is given in degrees elsewhere.
  float t = glm::radians(torque);
  if (mode == ForceMode2D::Impulse) body_->ApplyAngularImpulse(t, true);
  else body_->ApplyTorque(t, true);
}

bool Rigidbody2D::IsAwake() const { return body_ && body_->IsAwake(); }
void Rigidbody2D::WakeUp() {
  if (body_) body_->SetAwake(true);
}
void Rigidbody2D::Sleep() {
  if (body_) body_->SetAwake(false);
}

glm::vec2 Rigidbody2D::worldCenterOfMass() const { return body_ ? ToGlm(body_->GetWorldCenter()) : position(); }
float Rigidbody2D::inertia() const { return body_ ? body_->GetInertia() : 0.0f; }

glm::vec2 Rigidbody2D::GetPointVelocity(glm::vec2 p) const {
  return body_ ? ToGlm(body_->GetLinearVelocityFromWorldPoint(engine::ToB2(p))) : glm::vec2(0);
}

std::vector<Collider2D*> Rigidbody2D::attachedColliders() const {
  // In registration order, as the world lists them.
  std::vector<Collider2D*> out = colliders_;
  std::sort(out.begin(), out.end(), [](Collider2D* a, Collider2D* b) { return a->registrationSeq_ < b->registrationSeq_; });
  return out;
}

std::vector<Joint2D*> Rigidbody2D::attachedJoints() const {
  std::vector<Joint2D*> out;
  if (!physics_) return out;
  for (auto* j : physics_->joints_)
    if (j->attachedRigidbody() == this || j->connectedBody() == this) out.push_back(j);
  return out;
}

void Rigidbody2D::MarkSynced(const Pose2D& pose) {
  syncedPosition_ = pose.position;
  syncedAngle_ = pose.degrees;
  syncedStamp_ = gameObject().transform().changeStamp();
  if (body_) {
    syncedBodyPosition_ = ToGlm(body_->GetPosition());
    syncedBodyAngle_ = body_->GetAngle();
  }
}

Pose2D Rigidbody2D::WritePoseToTransform() {
  Transform& t = gameObject().transform();
  if (!body_) return ReadPose(t);
  const b2Vec2 p = body_->GetPosition();
  const glm::vec3 now = t.SetWorldPose2D({p.x, p.y}, glm::degrees(body_->GetAngle()), 1e-4f);
  return {{now.x, now.y}, now.z};
}

}  // namespace engine
