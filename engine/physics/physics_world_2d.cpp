// The physics world: construction, settings, registration of bodies, colliders and joints, and the
// layer collision matrix. The step, the contact bookkeeping, event delivery and the queries are in
// physics_step_2d.cpp, physics_contact_manager_2d.cpp, physics_world_callbacks_2d.cpp and
// physics_queries_2d.cpp.
#include "engine/physics/physics_world_2d.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_callbacks_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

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

size_t& PhysicsWorld2D::BodySlot::operator()(Rigidbody2D& rb) const { return rb.registrationSlot_; }
size_t& PhysicsWorld2D::ColliderSlot::operator()(Collider2D& c) const { return c.registrationSlot_; }
size_t& PhysicsWorld2D::JointSlot::operator()(Joint2D& j) const { return j.registrationSlot_; }

void PhysicsWorld2D::Register(Rigidbody2D& rb) {
  if (bodies_.Add(rb)) rb.registrationSeq_ = nextSeq_++;
}

void PhysicsWorld2D::Unregister(Rigidbody2D& rb) { bodies_.Remove(rb); }

void PhysicsWorld2D::Register(Collider2D& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.registrationSeq_ = nextSeq_++;
  colliders_.Add(c);
}

void PhysicsWorld2D::Unregister(Collider2D& c) {
  if (!c.registered_) return;
  c.registered_ = false;
  colliders_.Remove(c);
  // Only a collider still in contact pairs costs a look through them.
  for (auto it = pairs_.begin(); c.pairCount_ > 0 && it != pairs_.end();) {
    if (it->first.a == &c || it->first.b == &c) it = ErasePair(it);
    else ++it;
  }
}

void PhysicsWorld2D::Register(Joint2D& j) {
  if (j.registered_) return;
  j.registered_ = true;
  j.registrationSeq_ = nextSeq_++;
  joints_.Add(j);
  jointsDirty_ = true;
}

void PhysicsWorld2D::Unregister(Joint2D& j) {
  if (!j.registered_) return;
  j.registered_ = false;
  joints_.Remove(j);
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

}  // namespace engine
