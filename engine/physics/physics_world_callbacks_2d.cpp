// Delivery of collision, trigger and joint-break notifications to the behaviours of the objects.
#include <algorithm>

#include "engine/core/guarded_call.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/joint_2d.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/physics/rigidbody_2d.h"

namespace engine {


// The live behaviours of an object, taken before any is called (handlers may add or remove some),
// into storage kept between steps; handlers may cause deliveries of their own, each gets its own list.
class PhysicsWorld2D::Snapshot {
 public:
  Snapshot(PhysicsWorld2D& p, SceneObject& obj) : p_(p) {
    // Depth counts the snapshots now alive, so a nested delivery takes the next list and storage
    // grows only when nesting gets deeper than before. Growing a deque at its end leaves its
    // elements in place, which keeps the outer snapshots' list_ pointers valid.
    if (p_.snapshotDepth_ == p_.snapshots_.size()) p_.snapshots_.emplace_back();
    list_ = &p_.snapshots_[p_.snapshotDepth_++];
    list_->clear();
    for (auto& c : obj.components())
      if (c->IsAlive()) list_->emplace_back(c.get());
  }
  ~Snapshot() {
    // Drops the references but keeps the capacity. Snapshots must end in the reverse order of
    // their creation, as scoped locals do, or the depth would free a list still in use.
    list_->clear();
    --p_.snapshotDepth_;
  }
  // A copy would lower the depth a second time for the same list.
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  const std::vector<Ref<Behaviour>>& list() const { return *list_; }

 private:
  PhysicsWorld2D& p_;
  std::vector<Ref<Behaviour>>* list_;
};

void PhysicsWorld2D::SeenFrom(Collision2D& out, Collider2D& self, Collider2D& other, bool selfIsA,
                              glm::vec2 relativeVelocity, const std::vector<ContactPoint2D>& contacts) {
  // Turns data recorded from a's side into self's view: the normal must point into self, and the
  // velocity must be other minus self. With normal (0, 1) and velocity (0, -3), a sees (0, -1) and
  // (0, -3), while b sees (0, 1) and (0, 3).
  const float sign = selfIsA ? -1.0f : 1.0f;
  out.collider_ = &other;
  out.otherCollider_ = &self;
  out.rigidbody_ = other.attachedRigidbody();
  out.otherRigidbody_ = self.attachedRigidbody();
  out.relativeVelocity_ = relativeVelocity * -sign;
  out.contacts_.clear();
  // Copied by value, since the recorded points are used again for the other side.
  for (auto cp : contacts) {
    cp.normal *= sign;
    out.contacts_.push_back(cp);
  }
}

void PhysicsWorld2D::DeliverCollision(Collider2D& self, Collider2D& other, const Event& e, bool selfIsA) {
  SceneObject* targets[2] = {&self.gameObject(), nullptr};
  Rigidbody2D* selfBody = self.attachedRigidbody();
  // A collider may sit on a different object than its body; both objects are told, and the test
  // keeps a shared one from being told twice.
  if (selfBody && &selfBody->gameObject() != &self.gameObject()) targets[1] = &selfBody->gameObject();
  Collision2D collision;
  if (!e.trigger) SeenFrom(collision, self, other, selfIsA, e.relativeVelocity, e.contacts);
  for (SceneObject* obj : targets) {
    // Checked for each target in turn, because handlers on the first object may have destroyed or
    // deactivated the second.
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
      // Set before the handlers run; DeliverStays passes over pairs without it, so no stay comes
      // before its enter.
      if (it != pairs_.end()) it->second.delivered = true;
    }
    // A collider that is being removed hears nothing more; the one that remains is told.
    if (!a->removing_) DeliverCollision(*a, *b, e, true);
    // Fetched again because a's handlers may have destroyed either collider.
    a = e.a.get();
    b = e.b.get();
    if (a && b && !b->removing_) DeliverCollision(*b, *a, e, false);
  }
}

void PhysicsWorld2D::DeliverStays() {
  // Pairs that go on touching, with their current contact points; storage is kept between steps.
  size_t n = 0;
  for (auto& [key, p] : pairs_) {
    // Clears the index left from the previous gathering, so the contact walk below can tell which
    // pairs take part this time.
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
  // Box2D keeps one contact per fixture pair, so a pair of colliders with several fixtures
  // collects the points of all its solid contacts in one Stay. Sensor contacts carry no points and
  // are skipped; trigger stays are still sent, with only the other collider.
  for (b2Contact* c = world2d_->GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching() || c->GetFixtureA()->IsSensor() || c->GetFixtureB()->IsSensor()) continue;
    Collider2D* ca = ColliderOf(c->GetFixtureA());
    Collider2D* cb = ColliderOf(c->GetFixtureB());
    if (!ca || !cb) continue;
    bool swapped = false;
    // Pairs are keyed with the earlier registered collider first, whatever order Box2D uses. With
    // sequence numbers 7 and 3 the two are swapped, and the normal, which Box2D points from
    // fixture A to B, is negated to match.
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
    // Velocities of the bodies' centres of mass, without the part due to spin; every contact of
    // the pair writes the same value.
    s.relativeVelocity = ToGlm(cb->fixtures_.front()->GetBody()->GetLinearVelocity() -
                               ca->fixtures_.front()->GetBody()->GetLinearVelocity());
  }
  // pairs_ has no dependable order, so delivery follows seq. Indices are sorted rather than the
  // Stay entries with their vectors: seqs 9, 4, 6 give the order 1, 2, 0. Only the first n entries
  // belong to this step.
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
      // Resolved anew for each side, since handlers on the first side may have destroyed a
      // collider.
      Collider2D* self = side == 0 ? s.a.get() : s.b.get();
      Collider2D* other = side == 0 ? s.b.get() : s.a.get();
      if (!self || !other) break;
      SceneObject* targets[2] = {&self->gameObject(), nullptr};
      Rigidbody2D* selfBody = self->attachedRigidbody();
      if (selfBody && &selfBody->gameObject() != &self->gameObject()) targets[1] = &selfBody->gameObject();
      // One shared object, reused to keep its contact storage; its contents are overwritten for
      // the next side or pair, so a handler must copy what it wants to keep.
      Collision2D& collision = stayCollision_;
      collision.contacts_.clear();
      if (!s.trigger) SeenFrom(collision, *self, *other, side == 0, s.relativeVelocity, s.contacts);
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
  // Taking the list first means breaks recorded by handlers go into the emptied member and wait
  // for a later call, without disturbing this loop.
  events.swap(breakEvents_);
  for (auto& e : events) {
    Joint2D* joint = e.joint.get();
    if (!joint) continue;
    SceneObject& owner = joint->gameObject();
    if (owner.IsAlive()) {
      Snapshot behaviours(*this, owner);
      for (auto& ref : behaviours.list()) {
        Behaviour* b = ref.get();
        // Once a handler has destroyed the joint, the remaining behaviours are not called.
        if (!b || !e.joint) continue;
        CallGuarded(*b, "OnJointBreak2D", [&] { b->OnJointBreak2D(*e.joint); });
      }
    }
    // Destroyed only after the handlers have run, so they can still read the joint; this also
    // happens when its owner is no longer alive.
    if (e.joint) world_.Destroy(e.joint.get());
  }
}

}  // namespace engine
