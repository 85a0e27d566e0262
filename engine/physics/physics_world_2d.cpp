#include "engine/physics/physics_world_2d.h"

#include <algorithm>
#include <exception>

#include "engine/core/guarded_call.h"
#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

namespace {

constexpr float kMaxQueryDistance = 1e5f;


bool InMask(const Collider2D& c, int mask) {
  int layer = c.gameObject().layer();
  return layer >= 0 && layer < 32 && ((static_cast<uint32_t>(mask) >> layer) & 1u);
}

// Radius a shape adds around its core; Box2D's polygon skin does not count.
float ShapeRadius(const b2Shape* s) {
  if (s->GetType() == b2Shape::e_circle) return s->m_radius;
  return s->m_radius > b2_polygonRadius * 1.01f ? s->m_radius : 0.0f;
}

float CoreDistance(const b2Shape* a, int32 childA, const b2Transform& xfA, const b2Shape* b, int32 childB,
                   const b2Transform& xfB) {
  b2DistanceInput in;
  in.proxyA.Set(a, childA);
  in.proxyB.Set(b, childB);
  in.transformA = xfA;
  in.transformB = xfB;
  in.useRadii = false;
  b2SimplexCache cache;
  cache.count = 0;
  b2DistanceOutput out;
  b2Distance(&out, &cache, &in);
  return out.distance;
}

}  // namespace

// ---- Box2D callbacks ----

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

PhysicsWorld2D::PhysicsWorld2D(World& world) : WorldSystem(world) {
  world2d_ = std::make_unique<b2World>(b2Vec2(0, -9.81f));
  listener_ = std::make_unique<Listener>(*this);
  world2d_->SetContactListener(listener_.get());
  world2d_->SetContactFilter(listener_.get());
  world2d_->SetDestructionListener(listener_.get());
  b2BodyDef def;
  def.type = b2_staticBody;
  ground_ = world2d_->CreateBody(&def);
  for (auto& row : collisionMatrix_) row = 0xFFFFFFFFu;
}

PhysicsWorld2D::~PhysicsWorld2D() {
  // The World destroys every object (and so every component, which unregisters itself) before its
  // systems; what is left here is only Box2D's own.
  world2d_->SetContactListener(nullptr);
  world2d_->SetContactFilter(nullptr);
  world2d_->SetDestructionListener(nullptr);
}

glm::vec2 PhysicsWorld2D::gravity() const { return ToGlm(world2d_->GetGravity()); }

void PhysicsWorld2D::SetGravity(glm::vec2 g) {
  if (!Finite(g)) {
    LogError("Physics2D: gravity must be finite");
    return;
  }
  world2d_->SetGravity(ToB2(g));
}

bool PhysicsWorld2D::locked() const { return world2d_->IsLocked(); }

// ---- registration ----

void PhysicsWorld2D::Register(Rigidbody2D& rb) {
  if (std::find(bodies_.begin(), bodies_.end(), &rb) != bodies_.end()) return;
  rb.registrationSeq_ = nextSeq_++;
  bodies_.push_back(&rb);
}

void PhysicsWorld2D::Unregister(Rigidbody2D& rb) { std::erase(bodies_, &rb); }

void PhysicsWorld2D::Register(Collider2D& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.registrationSeq_ = nextSeq_++;
  colliders_.push_back(&c);
}

void PhysicsWorld2D::Unregister(Collider2D& c) {
  if (!c.registered_) return;
  c.registered_ = false;
  std::erase(colliders_, &c);
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->first.a == &c || it->first.b == &c) it = pairs_.erase(it);
    else ++it;
  }
}

void PhysicsWorld2D::Register(Joint2D& j) {
  if (j.registered_) return;
  j.registered_ = true;
  j.registrationSeq_ = nextSeq_++;
  joints_.push_back(&j);
  jointsDirty_ = true;
}

void PhysicsWorld2D::Unregister(Joint2D& j) {
  if (!j.registered_) return;
  j.registered_ = false;
  std::erase(joints_, &j);
}

void PhysicsWorld2D::OnObjectDestroyed(SceneObject&) {
  // Components clean up in their own OnDestroy; nothing is keyed by object here.
}

// ---- layers ----

void PhysicsWorld2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    LogError("Physics2D.IgnoreLayerCollision: layers must be 0-31, got " + std::to_string(a) + " and " +
             std::to_string(b));
    return;
  }
  bool was = !LayersCollide(a, b);
  if (ignore) {
    collisionMatrix_[a] &= ~(1u << b);
    collisionMatrix_[b] &= ~(1u << a);
  } else {
    collisionMatrix_[a] |= 1u << b;
    collisionMatrix_[b] |= 1u << a;
  }
  if (was != ignore) RefilterLayer(a, b);
}

bool PhysicsWorld2D::GetIgnoreLayerCollision(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return !LayersCollide(a, b);
}

int PhysicsWorld2D::GetLayerCollisionMask(int layer) const {
  if (layer < 0 || layer > 31) return 0;
  return static_cast<int>(collisionMatrix_[layer]);
}

bool PhysicsWorld2D::LayersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return true;
  return (collisionMatrix_[a] >> b) & 1u;
}

void PhysicsWorld2D::RefilterLayer(int a, int b) {
  // Flags the contacts of these layers for filtering in the next step, and lets new pairs be found.
  for (auto* c : colliders_) {
    int layer = c->gameObject().layer();
    if (layer != a && layer != b) continue;
    for (auto* f : c->fixtures_) f->Refilter();
  }
}

bool PhysicsWorld2D::ShouldCollide(b2Fixture* fa, b2Fixture* fb) const {
  const Collider2D* a = ColliderOf(fa);
  const Collider2D* b = ColliderOf(fb);
  if (!a || !b) return true;
  return LayersCollide(a->gameObject().layer(), b->gameObject().layer());
}

// ---- contacts ----

void PhysicsWorld2D::OnBeginContact(b2Contact* contact) {
  Collider2D* ca = ColliderOf(contact->GetFixtureA());
  Collider2D* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  if (cb->registrationSeq_ < ca->registrationSeq_) std::swap(ca, cb);
  const bool swapped = ColliderOf(contact->GetFixtureA()) != ca;
  const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  PairKey key{ca, cb};
  auto [it, added] = pairs_.try_emplace(key);
  Pair& pair = it->second;
  if (added) {
    pair.a = Ref<Collider2D>(ca);
    pair.b = Ref<Collider2D>(cb);
    pair.trigger = trigger;
    pair.seq = nextSeq_++;
  }
  ++pair.touching;
  if (pair.touching > 1) return;
  if (pair.checkAfterStep) {
    pair.checkAfterStep = false;
    if (pair.trigger == trigger) return;  // the same contact after a rebuild
    // A collider turned into a trigger or back: the old kind of contact ends, the new one begins.
    stepEvents_.push_back({EventKind::Exit, key, pair.a, pair.b, pair.trigger, {}, {}});
    pair.trigger = trigger;
    pair.delivered = false;
  }
  Event e{EventKind::Enter, key, pair.a, pair.b, trigger, {}, {}};
  if (!trigger) {
    b2WorldManifold wm;
    contact->GetWorldManifold(&wm);
    const int n = contact->GetManifold()->pointCount;
    glm::vec2 normal = ToGlm(wm.normal) * (swapped ? -1.0f : 1.0f);
    for (int i = 0; i < n; ++i) e.contacts.push_back({ToGlm(wm.points[i]), normal, wm.separations[i]});
  }
  b2Body* ba = ca->fixtures_.empty() ? nullptr : ca->fixtures_.front()->GetBody();
  b2Body* bb = cb->fixtures_.empty() ? nullptr : cb->fixtures_.front()->GetBody();
  if (ba && bb) e.relativeVelocity = ToGlm(bb->GetLinearVelocity() - ba->GetLinearVelocity());
  pair.enteredThisStep = true;
  stepEvents_.push_back(std::move(e));
}

void PhysicsWorld2D::OnEndContact(b2Contact* contact) {
  Collider2D* ca = ColliderOf(contact->GetFixtureA());
  Collider2D* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb || ca == cb) return;
  if (cb->registrationSeq_ < ca->registrationSeq_) std::swap(ca, cb);
  PairKey key{ca, cb};
  auto it = pairs_.find(key);
  if (it == pairs_.end()) return;
  Pair& pair = it->second;
  if (--pair.touching > 0) return;
  pair.touching = 0;
  if (removing_ > 0) {
    // The collider or its body goes away now: if its enter was never delivered, neither is anything else.
    auto pending = std::find_if(stepEvents_.begin(), stepEvents_.end(),
                                [&](const Event& e) { return e.kind == EventKind::Enter && e.key == key; });
    if (pending != stepEvents_.end()) stepEvents_.erase(pending);
    else if (pair.delivered) removalEvents_.push_back({EventKind::Exit, key, pair.a, pair.b, pair.trigger, {}, {}});
    pairs_.erase(it);
    return;
  }
  if (rebuilding_ > 0) {
    pair.checkAfterStep = true;
    return;
  }
  stepEvents_.push_back({EventKind::Exit, key, pair.a, pair.b, pair.trigger, {}, {}});
  pairs_.erase(it);
}

void PhysicsWorld2D::BeginRemoval() { ++removing_; }

void PhysicsWorld2D::EndRemoval() {
  if (--removing_ == 0) FlushRemovalEvents();
}

void PhysicsWorld2D::FlushRemovalEvents() {
  if (removalEvents_.empty()) return;
  std::vector<Event> events;
  events.swap(removalEvents_);
  Deliver(events);
}

void PhysicsWorld2D::OnJointDestroyedByBox2D(b2Joint* joint) {
  for (auto* j : joints_)
    if (j->joint_ == joint) {
      j->joint_ = nullptr;
      j->builtOwner_ = j->builtConnected_ = nullptr;
      j->dirty_ = true;
      jointsDirty_ = true;
    }
  for (auto* rb : bodies_)
    if (rb->constraintJoint_ == joint) rb->constraintJoint_ = nullptr;
}

// ---- the step ----

void PhysicsWorld2D::SyncTransforms() {
  if (locked()) return;
  // With no transform written anywhere since the last sync no stamp has changed: only layers can have.
  const bool moved = Transform::writeCount() != syncedWrites_;
  for (auto* rb : bodies_) {
    if (!moved) break;
    if (!rb->body_) continue;
    // Nothing has moved the transform since it and the body last agreed.
    const uint64_t stamp = rb->gameObject().transform().changeStamp();
    if (stamp == rb->syncedStamp_ || !rb->IsAlive()) continue;
    Pose2D now = ReadPose(rb->gameObject().transform());
    glm::vec2 dp = now.position - rb->syncedPosition_;
    float da = WrapDelta(now.degrees - rb->syncedAngle_);
    if (std::abs(dp.x) > 1e-5f || std::abs(dp.y) > 1e-5f || std::abs(da) > 1e-3f) {
      if (!InRange(now.position) || !std::isfinite(now.degrees)) {
        // The body stays where it was; said once until the transform is sound again.
        if (!rb->poseRefused_)
          LogError("Rigidbody2D on '" + rb->name() + "': moved to a position or rotation that is not finite "
                   "or beyond " + std::to_string(static_cast<int>(kMaxCoordinate)) + "; the body stays");
        rb->poseRefused_ = true;
        continue;
      }
      rb->poseRefused_ = false;
      float angle = rb->body_->GetAngle() + glm::radians(da);
      rb->body_->SetTransform(ToB2(now.position), angle);
      rb->body_->SetAwake(true);
      rb->MarkSynced(now);
      if (rb->constraints_ & kFreezePosition) rb->ApplyConstraints();
    } else {
      // Too small to move the body; the body's pose is written back over it after the step.
      rb->syncedStamp_ = stamp;
      rb->syncedBodyAngle_ = NAN;
    }
  }
  for (auto* c : colliders_) {
    if (c->fixtures_.empty() && !c->staticBody_) continue;
    if (!moved && c->layer_ == c->gameObject().layer()) continue;
    const uint64_t ownStamp = c->gameObject().transform().changeStamp();
    const uint64_t bodyStamp = c->body_ ? c->body_->gameObject().transform().changeStamp() : 0;
    if (ownStamp == c->checkedStamp_ && bodyStamp == c->checkedBodyStamp_ && c->layer_ == c->gameObject().layer())
      continue;
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    glm::mat4 frame = c->FrameSignature();
    Pose2D own = ReadPose(c->gameObject().transform());
    if (!Finite(frame) || (c->staticBody_ && (!InRange(own.position) || !std::isfinite(own.degrees)))) {
      if (!c->poseRefused_ && !(c->body_ && c->body_->poseRefused_))
        LogError("Collider2D on '" + c->name() + "': moved to a pose that is not finite or out of range; it stays");
      c->poseRefused_ = true;
      continue;
    }
    c->poseRefused_ = false;
    if (c->staticBody_) {
      const Pose2D& now = own;
      b2Vec2 p = c->staticBody_->GetPosition();
      float deg = glm::degrees(c->staticBody_->GetAngle());
      if (std::abs(now.position.x - p.x) > 1e-5f || std::abs(now.position.y - p.y) > 1e-5f ||
          std::abs(WrapDelta(now.degrees - deg)) > 1e-3f)
        c->staticBody_->SetTransform(ToB2(now.position), glm::radians(now.degrees));
    }
    bool changed = false;
    for (int i = 0; i < 4 && !changed; ++i)
      for (int k = 0; k < 4; ++k)
        if (std::abs(frame[i][k] - c->frame_[i][k]) > 1e-4f) {
          changed = true;
          break;
        }
    c->checkedStamp_ = ownStamp;
    c->checkedBodyStamp_ = bodyStamp;
    if (changed) {
      c->ShapeChanged();
    } else if (c->layer_ != c->gameObject().layer()) {
      c->layer_ = c->gameObject().layer();
      for (auto* f : c->fixtures_) f->Refilter();
    }
  }
  syncedWrites_ = Transform::writeCount();
}

void PhysicsWorld2D::ApplyJointChanges() {
  if (!jointsDirty_) return;
  jointsDirty_ = false;
  std::vector<Joint2D*> joints = joints_;
  for (auto* j : joints)
    if (j->dirty_ && !j->broken_ && j->isActiveAndEnabled()) j->Build();
}

void PhysicsWorld2D::PreStep(float dt) {
  SyncTransforms();
  if (movesPending_) {
    movesPending_ = false;
    for (auto* rb : bodies_) {
      b2Body* body = rb->body_;
      if (!body) continue;
      if (rb->hasMovePosition_) {
        rb->hasMovePosition_ = false;
        if (body->GetType() != b2_staticBody) {
          rb->savedVelocity_ = ToGlm(body->GetLinearVelocity());
          rb->restoreLinear_ = true;
          body->SetLinearVelocity(ToB2((rb->movePosition_ - ToGlm(body->GetPosition())) / dt));
          body->SetAwake(true);
        }
      }
      if (rb->hasMoveRotation_) {
        rb->hasMoveRotation_ = false;
        if (body->GetType() != b2_staticBody && !rb->freezeRotation()) {
          rb->savedAngularVelocity_ = body->GetAngularVelocity();
          rb->restoreAngular_ = true;
          body->SetAngularVelocity((glm::radians(rb->moveRotation_) - body->GetAngle()) / dt);
          body->SetAwake(true);
        }
      }
    }
  }
  ApplyJointChanges();
}

void PhysicsWorld2D::FixedStep(float dt) {
  if (!(dt > 0)) return;
  lastDt_ = dt;
  PreStep(dt);

  // Step, keeping for each joint the largest reaction seen over the sub-steps.
  const float h = dt / static_cast<float>(subSteps_);
  inStep_ = true;
  if (subSteps_ == 1) {
    world2d_->Step(h, velocityIterations_, positionIterations_);
    inStep_ = false;
    // The one step's reactions are the peaks; joints over their limits break here.
    const float inv = 1.0f / h;
    for (Joint2D* joint : joints_) {
      glm::vec2 f(0);
      float t = 0;
      if (b2Joint* j = joint->joint_) {
        f = ToGlm(j->GetReactionForce(inv));
        t = j->GetReactionTorque(inv);
        if (!(glm::dot(f, f) >= 0)) f = glm::vec2(0);
        if (!(std::abs(t) >= 0)) t = 0;
      }
      joint->reactionForce_ = f;
      joint->reactionTorque_ = t;
      CheckBreak(*joint);
    }
  } else {
    std::vector<glm::vec2>& peakForce = peakForce_;
    std::vector<float>& peakTorque = peakTorque_;
    peakForce.assign(joints_.size(), glm::vec2(0));
    peakTorque.assign(joints_.size(), 0.0f);
    for (int s = 0; s < subSteps_; ++s) {
      world2d_->Step(h, velocityIterations_, positionIterations_);
      for (size_t i = 0; i < joints_.size(); ++i) {
        b2Joint* j = joints_[i]->joint_;
        if (!j) continue;
        glm::vec2 f = ToGlm(j->GetReactionForce(1.0f / h));
        float t = j->GetReactionTorque(1.0f / h);
        if (glm::dot(f, f) >= glm::dot(peakForce[i], peakForce[i])) peakForce[i] = f;
        if (std::abs(t) >= std::abs(peakTorque[i])) peakTorque[i] = t;
      }
    }
    inStep_ = false;
    for (size_t i = 0; i < joints_.size(); ++i) {
      joints_[i]->reactionForce_ = joints_[i]->joint_ ? peakForce[i] : glm::vec2(0);
      joints_[i]->reactionTorque_ = joints_[i]->joint_ ? peakTorque[i] : 0.0f;
    }
  }
  PostStep(dt);
}

void PhysicsWorld2D::PostStep(float dt) {
  // Bodies to transforms, parents before children so a child body ends where its body is. Bodies
  // that did not move (asleep, resting kinematic) and whose transform nobody moved are left alone.
  moving_.clear();
  held_.clear();
  const bool wasSynced = Transform::writeCount() == syncedWrites_;
  for (auto* rb : bodies_) {
    b2Body* body = rb->body_;
    if (!body) continue;
    // Velocities that only served a MovePosition or MoveRotation.
    if (rb->restoreLinear_) body->SetLinearVelocity(ToB2(rb->savedVelocity_));
    if (rb->restoreAngular_) body->SetAngularVelocity(rb->savedAngularVelocity_);
    rb->restoreLinear_ = rb->restoreAngular_ = false;
    if (body->GetType() == b2_staticBody || !body->IsEnabled()) {
      held_.push_back(rb);
      continue;
    }
    const b2Transform& xf = body->GetTransform();
    if (xf.p.x == rb->syncedBodyPosition_.x && xf.p.y == rb->syncedBodyPosition_.y &&
        body->GetAngle() == rb->syncedBodyAngle_ &&
        rb->gameObject().transform().changeStamp() == rb->syncedStamp_)
      continue;
    int depth = 0;
    for (Transform* t = rb->gameObject().transform().parent(); t; t = t->parent()) ++depth;
    moving_.emplace_back(depth, rb);
  }
  // By depth, keeping the order within a depth: a counting sort, as depths are few.
  if (!moving_.empty()) {
    int maxDepth = 0;
    for (auto& m : moving_) maxDepth = std::max(maxDepth, m.first);
    if (maxDepth > 0) {
      depthStart_.assign(static_cast<size_t>(maxDepth) + 2, 0);
      for (auto& m : moving_) ++depthStart_[static_cast<size_t>(m.first) + 1];
      for (size_t d = 1; d < depthStart_.size(); ++d) depthStart_[d] += depthStart_[d - 1];
      sorted_.resize(moving_.size());
      for (auto& m : moving_) sorted_[depthStart_[static_cast<size_t>(m.first)]++] = m;
      moving_.swap(sorted_);
    }
  }
  // A body's own motion leaves its colliders' frames in it as they are: colliders that were checked
  // before the write stay checked after it.
  if (!moving_.empty()) {
    inSyncColliders_.clear();
    for (auto* c : colliders_)
      if (c->body_ && !c->fixtures_.empty() && c->checkedStamp_ == c->gameObject().transform().changeStamp() &&
          c->checkedBodyStamp_ == c->body_->gameObject().transform().changeStamp())
        inSyncColliders_.push_back(c);
    // Parents first: what a body reads back after its own write is final.
    for (auto& [depth, rb] : moving_) rb->MarkSynced(rb->WritePoseToTransform());
    for (auto* c : inSyncColliders_) {
      c->checkedStamp_ = c->gameObject().transform().changeStamp();
      c->checkedBodyStamp_ = c->body_->gameObject().transform().changeStamp();
    }
    // Everything was in step before the write-back and it moved no body it did not write (one
    // held in place below a moving one): the next sync has nothing to look for.
    if (wasSynced && std::all_of(held_.begin(), held_.end(), [](Rigidbody2D* rb) {
          return rb->gameObject().transform().changeStamp() == rb->syncedStamp_;
        }))
      syncedWrites_ = Transform::writeCount();
  }
  if (subSteps_ > 1) CheckBreaks();  // a single step checks them with its reactions

  // Contacts lost in a rebuild and not found again in this step have ended.
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    Pair& p = it->second;
    if (p.checkAfterStep && p.touching == 0) {
      if (p.delivered) stepEvents_.push_back({EventKind::Exit, it->first, p.a, p.b, p.trigger, {}, {}});
      it = pairs_.erase(it);
    } else {
      p.checkAfterStep = false;
      ++it;
    }
  }

  std::vector<Event> events;
  events.swap(stepEvents_);
  Deliver(events);
  DeliverStays();
  for (auto& [key, p] : pairs_) p.enteredThisStep = false;
  DeliverBreaks();
}

void PhysicsWorld2D::CheckBreaks() {
  for (auto* j : joints_) CheckBreak(*j);
}

void PhysicsWorld2D::CheckBreak(Joint2D& j) {
  if (!j.joint_ || j.broken_) return;
  const float f = glm::length(j.reactionForce_);
  const float t = std::abs(j.reactionTorque_);
  if (f > j.breakForce_ || t > j.breakTorque_) {
    // The break handlers may want to see the force that did it.
    const glm::vec2 force = j.reactionForce_;
    const float torque = j.reactionTorque_;
    j.DestroyJoint();
    j.reactionForce_ = force;
    j.reactionTorque_ = torque;
    j.broken_ = true;
    breakEvents_.push_back({Ref<Joint2D>(&j)});
  }
}

// ---- delivery ----

// The live behaviours of an object, taken before any is called (handlers may add or remove some),
// into storage kept between steps; handlers may cause deliveries of their own, each gets its own list.
class PhysicsWorld2D::Snapshot {
 public:
  Snapshot(PhysicsWorld2D& p, SceneObject& obj) : p_(p) {
    if (p_.snapshotDepth_ == p_.snapshots_.size()) p_.snapshots_.emplace_back();
    list_ = &p_.snapshots_[p_.snapshotDepth_++];
    list_->clear();
    for (auto& c : obj.components())
      if (c->IsAlive()) list_->emplace_back(c.get());
  }
  ~Snapshot() {
    list_->clear();
    --p_.snapshotDepth_;
  }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  const std::vector<Ref<Behaviour>>& list() const { return *list_; }

 private:
  PhysicsWorld2D& p_;
  std::vector<Ref<Behaviour>>* list_;
};

void PhysicsWorld2D::DeliverCollision(Collider2D& self, Collider2D& other, const Event& e, bool selfIsA) {
  SceneObject* targets[2] = {&self.gameObject(), nullptr};
  Rigidbody2D* selfBody = self.attachedRigidbody();
  if (selfBody && &selfBody->gameObject() != &self.gameObject()) targets[1] = &selfBody->gameObject();
  Collision2D collision;
  if (!e.trigger) {
    collision.collider_ = &other;
    collision.otherCollider_ = &self;
    collision.rigidbody_ = other.attachedRigidbody();
    collision.otherRigidbody_ = selfBody;
    // Event data is from a's point of view: normals point from a to b, velocity is b minus a.
    const float sign = selfIsA ? -1.0f : 1.0f;
    collision.relativeVelocity_ = e.relativeVelocity * -sign;
    for (auto cp : e.contacts) {
      cp.normal *= sign;
      collision.contacts_.push_back(cp);
    }
  }
  for (SceneObject* obj : targets) {
    if (!obj || !obj->IsAlive() || !obj->activeInHierarchy()) continue;
    Snapshot behaviours(*this, *obj);
    for (auto& ref : behaviours.list()) {
      Behaviour* b = ref.get();
      if (!b || !other.IsAlive()) continue;
      if (e.trigger) {
        switch (e.kind) {
          case EventKind::Enter: CallGuarded(*b, "OnTriggerEnter2D", [&] { b->OnTriggerEnter2D(other); }); break;
          case EventKind::Exit: CallGuarded(*b, "OnTriggerExit2D", [&] { b->OnTriggerExit2D(other); }); break;
        }
      } else {
        switch (e.kind) {
          case EventKind::Enter:
            CallGuarded(*b, "OnCollisionEnter2D", [&] { b->OnCollisionEnter2D(collision); });
            break;
          case EventKind::Exit:
            CallGuarded(*b, "OnCollisionExit2D", [&] { b->OnCollisionExit2D(collision); });
            break;
        }
      }
    }
  }
}

void PhysicsWorld2D::Deliver(std::vector<Event>& events) {
  for (auto& e : events) {
    Collider2D* a = e.a.get();
    Collider2D* b = e.b.get();
    if (!a || !b) continue;
    if (e.kind == EventKind::Enter) {
      auto it = pairs_.find(e.key);
      if (it != pairs_.end()) it->second.delivered = true;
    }
    // A collider that is being removed hears nothing more; the one that remains is told.
    if (!a->removing_) DeliverCollision(*a, *b, e, true);
    a = e.a.get();
    b = e.b.get();
    if (a && b && !b->removing_) DeliverCollision(*b, *a, e, false);
  }
}

void PhysicsWorld2D::DeliverStays() {
  // Pairs that go on touching, with their current contact points; storage is kept between steps.
  size_t n = 0;
  for (auto& [key, p] : pairs_) {
    p.stay = -1;
    if (!p.delivered || p.enteredThisStep || p.touching <= 0) continue;
    if (n == stays_.size()) stays_.emplace_back();
    Stay& s = stays_[n];
    s.seq = p.seq;
    s.key = key;
    s.a = p.a;
    s.b = p.b;
    s.trigger = p.trigger;
    s.contacts.clear();
    s.relativeVelocity = glm::vec2(0);
    p.stay = static_cast<int>(n++);
  }
  if (n == 0) return;
  for (b2Contact* c = world2d_->GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
    Collider2D* ca = ColliderOf(c->GetFixtureA());
    Collider2D* cb = ColliderOf(c->GetFixtureB());
    if (!ca || !cb) continue;
    bool swapped = false;
    if (cb->registrationSeq_ < ca->registrationSeq_) {
      std::swap(ca, cb);
      swapped = true;
    }
    auto it = pairs_.find(PairKey{ca, cb});
    if (it == pairs_.end() || it->second.stay < 0) continue;
    Stay& s = stays_[static_cast<size_t>(it->second.stay)];
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    glm::vec2 normal = ToGlm(wm.normal) * (swapped ? -1.0f : 1.0f);
    for (int i = 0; i < c->GetManifold()->pointCount; ++i)
      s.contacts.push_back({ToGlm(wm.points[i]), normal, wm.separations[i]});
    s.relativeVelocity = ToGlm(cb->fixtures_.front()->GetBody()->GetLinearVelocity() -
                               ca->fixtures_.front()->GetBody()->GetLinearVelocity());
  }
  stayOrder_.resize(n);
  for (size_t i = 0; i < n; ++i) stayOrder_[i] = i;
  std::sort(stayOrder_.begin(), stayOrder_.end(), [&](size_t x, size_t y) { return stays_[x].seq < stays_[y].seq; });
  for (size_t index : stayOrder_) {
    const Stay& s = stays_[index];
    // Handlers earlier in the list may have ended this contact.
    auto it = pairs_.find(s.key);
    if (it == pairs_.end() || it->second.touching <= 0) continue;
    if (!s.a || !s.b) continue;
    for (int side = 0; side < 2; ++side) {
      Collider2D* self = side == 0 ? s.a.get() : s.b.get();
      Collider2D* other = side == 0 ? s.b.get() : s.a.get();
      if (!self || !other) break;
      SceneObject* targets[2] = {&self->gameObject(), nullptr};
      Rigidbody2D* selfBody = self->attachedRigidbody();
      if (selfBody && &selfBody->gameObject() != &self->gameObject()) targets[1] = &selfBody->gameObject();
      Collision2D& collision = stayCollision_;
      collision.contacts_.clear();
      if (!s.trigger) {
        const float sign = side == 0 ? -1.0f : 1.0f;
        collision.collider_ = other;
        collision.otherCollider_ = self;
        collision.rigidbody_ = other->attachedRigidbody();
        collision.otherRigidbody_ = selfBody;
        collision.relativeVelocity_ = s.relativeVelocity * -sign;
        for (auto cp : s.contacts) {
          cp.normal *= sign;
          collision.contacts_.push_back(cp);
        }
      }
      for (SceneObject* obj : targets) {
        if (!obj || !obj->IsAlive() || !obj->activeInHierarchy()) continue;
        Snapshot behaviours(*this, *obj);
        for (auto& ref : behaviours.list()) {
          Behaviour* beh = ref.get();
          if (!beh || !other->IsAlive()) continue;
          if (s.trigger) CallGuarded(*beh, "OnTriggerStay2D", [&] { beh->OnTriggerStay2D(*other); });
          else CallGuarded(*beh, "OnCollisionStay2D", [&] { beh->OnCollisionStay2D(collision); });
        }
      }
    }
  }
}

void PhysicsWorld2D::DeliverBreaks() {
  std::vector<BreakEvent> events;
  events.swap(breakEvents_);
  for (auto& e : events) {
    Joint2D* joint = e.joint.get();
    if (!joint) continue;
    SceneObject& owner = joint->gameObject();
    if (owner.IsAlive()) {
      Snapshot behaviours(*this, owner);
      for (auto& ref : behaviours.list()) {
        Behaviour* b = ref.get();
        if (!b || !e.joint) continue;
        CallGuarded(*b, "OnJointBreak2D", [&] { b->OnJointBreak2D(*e.joint); });
      }
    }
    if (e.joint) world_.Destroy(e.joint.get());
  }
}

// ---- queries ----

namespace {

struct QueryFixtures : b2QueryCallback {
  std::vector<b2Fixture*> found;
  bool ReportFixture(b2Fixture* f) override {
    found.push_back(f);
    return true;
  }
};

b2AABB AabbOf(glm::vec2 lo, glm::vec2 hi) {
  b2AABB box;
  box.lowerBound = ToB2(glm::min(lo, hi));
  box.upperBound = ToB2(glm::max(lo, hi));
  return box;
}

}  // namespace

RaycastHit2D PhysicsWorld2D::Raycast(glm::vec2 origin, glm::vec2 direction, float distance, int layerMask) {
  auto hits = RaycastAll(origin, direction, distance, layerMask);
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

std::vector<RaycastHit2D> PhysicsWorld2D::RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance,
                                                     int layerMask) {
  std::vector<RaycastHit2D> out;
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance)) {
    LogError("Physics2D.Raycast: origin and direction must be finite");
    return out;
  }
  SyncTransforms();
  distance = std::clamp(distance, 0.0f, kMaxQueryDistance);
  std::unordered_map<Collider2D*, size_t> byCollider;
  auto accept = [&](Collider2D* c) {
    return c && c->IsAlive() && InMask(*c, layerMask) && (queriesHitTriggers_ || !c->isTrigger());
  };
  auto keep = [&](const RaycastHit2D& h) {
    auto it = byCollider.find(h.collider);
    if (it == byCollider.end()) {
      byCollider[h.collider] = out.size();
      out.push_back(h);
    } else if (h.distance < out[it->second].distance) {
      out[it->second] = h;
    }
  };
  const float len = glm::length(direction);
  if (len > 1e-6f && distance > 0) {
    glm::vec2 dir = direction / len;
    struct Cb : b2RayCastCallback {
      std::vector<std::tuple<b2Fixture*, b2Vec2, b2Vec2, float>> hits;
      float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
        hits.emplace_back(f, p, n, fraction);
        return 1;  // keep going: every hit
      }
    } cb;
    world2d_->RayCast(&cb, ToB2(origin), ToB2(origin + dir * distance));
    for (auto& [f, p, n, fraction] : cb.hits) {
      Collider2D* c = ColliderOf(f);
      if (!accept(c)) continue;
      RaycastHit2D h;
      h.collider = c;
      h.point = ToGlm(p);
      h.normal = ToGlm(n);
      h.centroid = h.point;
      h.fraction = fraction;
      h.distance = fraction * distance;
      keep(h);
    }
  }
  if (queriesStartInColliders_) {
    glm::vec2 back = len > 1e-6f ? -direction / len : glm::vec2(0);
    for (Collider2D* c : OverlapPointAll(origin, layerMask)) {
      RaycastHit2D h;
      h.collider = c;
      h.point = h.centroid = origin;
      h.normal = back;
      keep(h);
      out[byCollider[c]] = h;
    }
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.collider->registrationSeq_ < y.collider->registrationSeq_;
  });
  return out;
}

RaycastHit2D PhysicsWorld2D::CircleCast(glm::vec2 origin, float radius, glm::vec2 direction, float distance,
                                        int layerMask) {
  auto hits = CircleCastAll(origin, radius, direction, distance, layerMask);
  return hits.empty() ? RaycastHit2D{} : hits.front();
}

std::vector<RaycastHit2D> PhysicsWorld2D::CircleCastAll(glm::vec2 origin, float radius, glm::vec2 direction,
                                                        float distance, int layerMask) {
  std::vector<RaycastHit2D> out;
  if (!Finite(origin) || !Finite(direction) || std::isnan(distance) || !std::isfinite(radius)) {
    LogError("Physics2D.CircleCast: origin, radius and direction must be finite");
    return out;
  }
  SyncTransforms();
  radius = std::max(radius, 0.0f);
  distance = std::clamp(distance, 0.0f, kMaxQueryDistance);
  const float len = glm::length(direction);
  const glm::vec2 dir = len > 1e-6f ? direction / len : glm::vec2(0);
  const glm::vec2 end = origin + dir * distance;
  QueryFixtures q;
  world2d_->QueryAABB(&q, AabbOf(glm::min(origin, end) - radius, glm::max(origin, end) + radius));

  b2CircleShape circle;
  circle.m_radius = std::max(radius, 1e-4f);
  b2Transform at;
  at.Set(ToB2(origin), 0);
  std::unordered_map<Collider2D*, size_t> byCollider;
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, layerMask) || (!queriesHitTriggers_ && c->isTrigger())) continue;
    const b2Shape* shape = f->GetShape();
    const b2Transform& xf = f->GetBody()->GetTransform();
    for (int32 child = 0; child < shape->GetChildCount(); ++child) {
      RaycastHit2D h;
      h.collider = c;
      bool hit = false;
      float d = CoreDistance(shape, child, xf, &circle, 0, at);
      if (d <= radius + ShapeRadius(shape)) {
        if (!queriesStartInColliders_) continue;
        h.point = h.centroid = origin;
        h.normal = -dir;
        hit = true;
      } else if (len > 1e-6f && distance > 0) {
        b2ShapeCastInput in;
        in.proxyA.Set(shape, child);
        in.proxyB.Set(&circle, 0);
        in.transformA = xf;
        in.transformB = at;
        in.translationB = ToB2(end - origin);
        b2ShapeCastOutput res;
        if (b2ShapeCast(&res, &in) && res.lambda <= 1.0f) {
          h.fraction = res.lambda;
          h.distance = res.lambda * distance;
          h.point = ToGlm(res.point);
          h.normal = ToGlm(res.normal);
          h.centroid = origin + dir * h.distance;
          hit = true;
        }
      }
      if (!hit) continue;
      auto it = byCollider.find(c);
      if (it == byCollider.end()) {
        byCollider[c] = out.size();
        out.push_back(h);
      } else if (h.distance < out[it->second].distance) {
        out[it->second] = h;
      }
    }
  }
  std::sort(out.begin(), out.end(), [](const RaycastHit2D& x, const RaycastHit2D& y) {
    if (x.distance != y.distance) return x.distance < y.distance;
    return x.collider->registrationSeq_ < y.collider->registrationSeq_;
  });
  return out;
}

Collider2D* PhysicsWorld2D::OverlapPoint(glm::vec2 point, int layerMask) {
  auto all = OverlapPointAll(point, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapPointAll(glm::vec2 point, int layerMask) {
  std::vector<Collider2D*> out;
  if (!Finite(point)) return out;
  SyncTransforms();
  QueryFixtures q;
  world2d_->QueryAABB(&q, AabbOf(point - 1e-4f, point + 1e-4f));
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, layerMask) || (!queriesHitTriggers_ && c->isTrigger())) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    if (f->TestPoint(ToB2(point))) out.push_back(c);
  }
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

namespace {
std::vector<Collider2D*> OverlapShape(b2World& w, const b2Shape& shape, const b2Transform& xf, float slack,
                                      int mask, bool triggers) {
  b2AABB box;
  shape.ComputeAABB(&box, xf, 0);
  QueryFixtures q;
  w.QueryAABB(&q, box);
  std::vector<Collider2D*> out;
  for (b2Fixture* f : q.found) {
    Collider2D* c = ColliderOf(f);
    if (!c || !c->IsAlive() || !InMask(*c, mask) || (!triggers && c->isTrigger())) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    const b2Shape* other = f->GetShape();
    for (int32 child = 0; child < other->GetChildCount(); ++child) {
      float d = CoreDistance(other, child, f->GetBody()->GetTransform(), &shape, 0, xf);
      if (d <= slack + ShapeRadius(other)) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}
}  // namespace

Collider2D* PhysicsWorld2D::OverlapCircle(glm::vec2 center, float radius, int layerMask) {
  auto all = OverlapCircleAll(center, radius, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapCircleAll(glm::vec2 center, float radius, int layerMask) {
  if (!Finite(center) || !std::isfinite(radius)) return {};
  SyncTransforms();
  b2CircleShape circle;
  circle.m_radius = std::max(radius, 0.0f);
  b2Transform xf;
  xf.Set(ToB2(center), 0);
  // The circle is matched by its core point and the radius, so a zero radius is a point test.
  circle.m_radius = std::max(radius, 1e-4f);
  auto out = OverlapShape(*world2d_, circle, xf, std::max(radius, 0.0f), layerMask, queriesHitTriggers_);
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

Collider2D* PhysicsWorld2D::OverlapBox(glm::vec2 center, glm::vec2 size, float angle, int layerMask) {
  auto all = OverlapBoxAll(center, size, angle, layerMask);
  return all.empty() ? nullptr : all.front();
}

std::vector<Collider2D*> PhysicsWorld2D::OverlapBoxAll(glm::vec2 center, glm::vec2 size, float angle,
                                                       int layerMask) {
  if (!Finite(center) || !Finite(size) || !std::isfinite(angle)) return {};
  SyncTransforms();
  glm::vec2 half = glm::max(glm::abs(size) * 0.5f, glm::vec2(1e-3f));
  b2PolygonShape box;
  box.SetAsBox(half.x, half.y);
  b2Transform xf;
  xf.Set(ToB2(center), glm::radians(angle));
  auto out = OverlapShape(*world2d_, box, xf, 0.0f, layerMask, queriesHitTriggers_);
  std::sort(out.begin(), out.end(), [](Collider2D* x, Collider2D* y) { return x->registrationSeq_ < y->registrationSeq_; });
  return out;
}

// ---- static facade ----

PhysicsWorld2D& Physics2D::Get() {
  World* w = World::Current();
  if (!w) throw std::logic_error("Physics2D used without a World");
  return w->GetSystem<PhysicsWorld2D>();
}

namespace {
PhysicsWorld2D* Current() {
  World* w = World::Current();
  if (!w) {
    LogError("Physics2D used without a World");
    return nullptr;
  }
  return &w->GetSystem<PhysicsWorld2D>();
}
}  // namespace

glm::vec2 Physics2D::gravity() {
  auto* p = Current();
  return p ? p->gravity() : glm::vec2(0, -9.81f);
}
void Physics2D::SetGravity(glm::vec2 g) {
  if (auto* p = Current()) p->SetGravity(g);
}
void Physics2D::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (auto* p = Current()) p->IgnoreLayerCollision(a, b, ignore);
}
bool Physics2D::GetIgnoreLayerCollision(int a, int b) {
  auto* p = Current();
  return p ? p->GetIgnoreLayerCollision(a, b) : false;
}
RaycastHit2D Physics2D::Raycast(glm::vec2 o, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->Raycast(o, d, dist, mask) : RaycastHit2D{};
}
std::vector<RaycastHit2D> Physics2D::RaycastAll(glm::vec2 o, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->RaycastAll(o, d, dist, mask) : std::vector<RaycastHit2D>{};
}
RaycastHit2D Physics2D::CircleCast(glm::vec2 o, float r, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->CircleCast(o, r, d, dist, mask) : RaycastHit2D{};
}
std::vector<RaycastHit2D> Physics2D::CircleCastAll(glm::vec2 o, float r, glm::vec2 d, float dist, int mask) {
  auto* p = Current();
  return p ? p->CircleCastAll(o, r, d, dist, mask) : std::vector<RaycastHit2D>{};
}
Collider2D* Physics2D::OverlapPoint(glm::vec2 pt, int mask) {
  auto* p = Current();
  return p ? p->OverlapPoint(pt, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapPointAll(glm::vec2 pt, int mask) {
  auto* p = Current();
  return p ? p->OverlapPointAll(pt, mask) : std::vector<Collider2D*>{};
}
Collider2D* Physics2D::OverlapCircle(glm::vec2 c, float r, int mask) {
  auto* p = Current();
  return p ? p->OverlapCircle(c, r, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(glm::vec2 c, float r, int mask) {
  auto* p = Current();
  return p ? p->OverlapCircleAll(c, r, mask) : std::vector<Collider2D*>{};
}
Collider2D* Physics2D::OverlapBox(glm::vec2 c, glm::vec2 s, float a, int mask) {
  auto* p = Current();
  return p ? p->OverlapBox(c, s, a, mask) : nullptr;
}
std::vector<Collider2D*> Physics2D::OverlapBoxAll(glm::vec2 c, glm::vec2 s, float a, int mask) {
  auto* p = Current();
  return p ? p->OverlapBoxAll(c, s, a, mask) : std::vector<Collider2D*>{};
}

}  // namespace engine
