// Contact bookkeeping: Box2D's fixture contacts folded into one pair per two colliders, with the
// enter and exit events they raise (delivered after the step, or at once for a collider going away).
#include <algorithm>

#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {

bool PhysicsWorld2D::ShouldCollide(b2Fixture* fa, b2Fixture* fb) const {
  const Collider2D* a = ColliderOf(fa);
  const Collider2D* b = ColliderOf(fb);
  if (!a || !b) return true;
  return LayersCollide(a->gameObject().layer(), b->gameObject().layer());
}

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
    ++ca->pairCount_;
    ++cb->pairCount_;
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
    ErasePair(it);
    return;
  }
  if (rebuilding_ > 0) {
    pair.checkAfterStep = true;
    return;
  }
  stepEvents_.push_back({EventKind::Exit, key, pair.a, pair.b, pair.trigger, {}, {}});
  ErasePair(it);
}

std::unordered_map<PhysicsWorld2D::PairKey, PhysicsWorld2D::Pair, PhysicsWorld2D::PairHash>::iterator
PhysicsWorld2D::ErasePair(std::unordered_map<PairKey, Pair, PairHash>::iterator it) {
  // Keys outlive no collider: a collider's pairs go when it unregisters.
  --const_cast<Collider2D*>(it->first.a)->pairCount_;
  --const_cast<Collider2D*>(it->first.b)->pairCount_;
  return pairs_.erase(it);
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
  // Box2D destroys the joints of a body it destroys; ours carry their component, a frozen-position
  // constraint belongs to the body (whose Box2D body carries the component) at one of its ends.
  if (auto* j = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer)) {
    j->joint_ = nullptr;
    j->builtOwner_ = j->builtConnected_ = nullptr;
    j->dirty_ = true;
    jointsDirty_ = true;
    return;
  }
  for (b2Body* body : {joint->GetBodyA(), joint->GetBodyB()})
    if (auto* rb = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer); rb && rb->constraintJoint_ == joint)
      rb->constraintJoint_ = nullptr;
}

}  // namespace engine
