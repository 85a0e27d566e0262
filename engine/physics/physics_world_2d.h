#pragma once
// The World's 2D physics: one Box2D world stepped in every fixed step of the World.
//
// Each fixed step: transforms moved by anything but physics are pushed into their bodies, pending
// joint and collider changes are applied, Box2D steps (gravity (0, -9.81), 8 velocity and 3 position
// iterations by default), bodies are written back to their transforms (parents first), joints over
// their break force are removed, and then - outside Box2D's locked step - collision and trigger
// enter / stay / exit and joint-break notifications are delivered. "Stay" is sent in every step after
// the one that began the contact, for as long as it lasts. When a collider or body is disabled or
// destroyed while touching, the collider that remains is told "exit" at once.
#include <cstdint>
#include <deque>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/registration_list.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class b2Contact;

namespace engine {

class Rigidbody2D;
class Collider2D;
class Joint2D;

class PhysicsWorld2D : public WorldSystem {
 public:
  explicit PhysicsWorld2D(World& world);
  ~PhysicsWorld2D() override;

  void FixedStep(float dt) override;
  void OnObjectDestroyed(SceneObject& obj) override;

  // ---- settings ----
  glm::vec2 gravity() const;
  void SetGravity(glm::vec2 g);
  int velocityIterations() const { return velocityIterations_; }
  void SetVelocityIterations(int n) { velocityIterations_ = n < 1 ? 1 : n; }
  int positionIterations() const { return positionIterations_; }
  void SetPositionIterations(int n) { positionIterations_ = n < 1 ? 1 : n; }
  // Solver steps per fixed step (each of dt / subSteps); joints are checked against the largest
  // reaction force seen over the sub-steps.
  int subSteps() const { return subSteps_; }
  void SetSubSteps(int n) { subSteps_ = n < 1 ? 1 : n; }
  // Queries report triggers (default true) and colliders that contain the query's start (default true).
  bool queriesHitTriggers() const { return queriesHitTriggers_; }
  void SetQueriesHitTriggers(bool on) { queriesHitTriggers_ = on; }
  bool queriesStartInColliders() const { return queriesStartInColliders_; }
  void SetQueriesStartInColliders(bool on) { queriesStartInColliders_ = on; }

  // ---- layer collision matrix (layers 0-31); takes effect on existing contacts at the next step ----
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;
  int GetLayerCollisionMask(int layer) const;  // bits of the layers `layer` collides with
  bool LayersCollide(int layerA, int layerB) const;

  // ---- queries (the layer mask selects the colliders' object layers) ----
  RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance = kInfinity,
                       int layerMask = kDefaultRaycastLayers);
  // Every hit, nearest first.
  std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance = kInfinity,
                                       int layerMask = kDefaultRaycastLayers);
  RaycastHit2D CircleCast(glm::vec2 origin, float radius, glm::vec2 direction, float distance = kInfinity,
                          int layerMask = kDefaultRaycastLayers);
  std::vector<RaycastHit2D> CircleCastAll(glm::vec2 origin, float radius, glm::vec2 direction,
                                          float distance = kInfinity, int layerMask = kDefaultRaycastLayers);
  Collider2D* OverlapPoint(glm::vec2 point, int layerMask = kDefaultRaycastLayers);
  std::vector<Collider2D*> OverlapPointAll(glm::vec2 point, int layerMask = kDefaultRaycastLayers);
  Collider2D* OverlapCircle(glm::vec2 center, float radius, int layerMask = kDefaultRaycastLayers);
  std::vector<Collider2D*> OverlapCircleAll(glm::vec2 center, float radius, int layerMask = kDefaultRaycastLayers);
  Collider2D* OverlapBox(glm::vec2 center, glm::vec2 size, float angleDegrees, int layerMask = kDefaultRaycastLayers);
  std::vector<Collider2D*> OverlapBoxAll(glm::vec2 center, glm::vec2 size, float angleDegrees,
                                         int layerMask = kDefaultRaycastLayers);

  // Pushes transforms that were moved outside physics into their bodies (queries do this first).
  void SyncTransforms();

  // ---- engine side ----
  b2World& box2d() { return *world2d_; }
  b2Body* groundBody() const { return ground_; }
  bool locked() const;
  size_t bodyCount() const { return bodies_.size(); }
  size_t jointCount() const { return joints_.size(); }

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class Joint2D;
  class Listener;

  struct PairKey {
    const Collider2D* a;
    const Collider2D* b;
    bool operator==(const PairKey& o) const { return a == o.a && b == o.b; }
  };
  struct PairHash {
    size_t operator()(const PairKey& k) const {
      return std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b);
    }
  };
  struct Pair {
    Ref<Collider2D> a, b;
    bool trigger = false;
    int touching = 0;          // fixture pairs touching
    bool delivered = false;    // enter has been delivered
    bool enteredThisStep = false;
    bool checkAfterStep = false;  // lost all fixture contacts in a rebuild: decide after the next step
    uint64_t seq = 0;
    b2Contact* lastContact = nullptr;
    int stay = -1;  // index in stays_ while the stays of a step are gathered
  };
  enum class EventKind { Enter, Exit };
  struct Event {
    EventKind kind;
    PairKey key;
    Ref<Collider2D> a, b;
    bool trigger;
    std::vector<ContactPoint2D> contacts;  // normals point from a to b
    glm::vec2 relativeVelocity{0};          // b minus a
  };
  struct BreakEvent {
    Ref<Joint2D> joint;
  };
  struct Stay {
    uint64_t seq = 0;
    PairKey key{};
    Ref<Collider2D> a, b;
    bool trigger = false;
    std::vector<ContactPoint2D> contacts;  // normals point from a to b
    glm::vec2 relativeVelocity{0};          // b minus a
  };
  class Snapshot;
  struct BodySlot {
    size_t& operator()(Rigidbody2D& rb) const;
  };
  struct ColliderSlot {
    size_t& operator()(Collider2D& c) const;
  };
  struct JointSlot {
    size_t& operator()(Joint2D& j) const;
  };

  // Registration from the components.
  void Register(Rigidbody2D& rb);
  void Unregister(Rigidbody2D& rb);
  void Register(Collider2D& c);
  void Unregister(Collider2D& c);
  void Register(Joint2D& j);
  void Unregister(Joint2D& j);

  // Contact bookkeeping (called from Box2D's callbacks, possibly inside the step).
  void OnBeginContact(b2Contact* contact);
  void OnEndContact(b2Contact* contact);
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) const;
  void OnJointDestroyedByBox2D(b2Joint* joint);
  // A collider stops touching because it (or its body) is going away: the other side is told at once.
  void BeginRemoval();
  void EndRemoval();
  // A collider's fixtures are rebuilt: losing contacts now is not an exit unless the next step agrees.
  void BeginRebuild() { ++rebuilding_; }
  void EndRebuild() { --rebuilding_; }
  void RefilterLayer(int layerA, int layerB);

  void PreStep(float dt);
  void PostStep(float dt);
  void ApplyJointChanges();
  void CheckBreaks();
  void CheckBreak(Joint2D& joint);
  void Deliver(std::vector<Event>& events);
  void DeliverStays();
  void DeliverBreaks();
  void DeliverCollision(Collider2D& self, Collider2D& other, const Event& e, bool selfIsA);
  // `out` as `self` sees its contact with `other`, from data recorded from a's side (normals from a to
  // b, velocity b minus a).
  static void SeenFrom(Collision2D& out, Collider2D& self, Collider2D& other, bool selfIsA,
                       glm::vec2 relativeVelocity, const std::vector<ContactPoint2D>& contacts);
  void FlushRemovalEvents();
  // Removes a pair and its count on both colliders; returns the next pair.
  std::unordered_map<PairKey, Pair, PairHash>::iterator ErasePair(std::unordered_map<PairKey, Pair, PairHash>::iterator it);

  std::unique_ptr<b2World> world2d_;
  std::unique_ptr<Listener> listener_;
  b2Body* ground_ = nullptr;
  int velocityIterations_ = 8;
  int positionIterations_ = 3;
  int subSteps_ = 1;
  bool queriesHitTriggers_ = true;
  bool queriesStartInColliders_ = true;
  uint32_t collisionMatrix_[32];
  float lastDt_ = 0.02f;

  // In registration order: the step visits them in it.
  RegistrationList<Rigidbody2D, BodySlot> bodies_;
  RegistrationList<Collider2D, ColliderSlot> colliders_;
  RegistrationList<Joint2D, JointSlot> joints_;
  // Kept between steps for their storage.
  std::vector<std::pair<int, Rigidbody2D*>> moving_;  // bodies written back in this step, by depth
  std::vector<std::pair<int, Rigidbody2D*>> sorted_;
  std::vector<Rigidbody2D*> held_;  // static or disabled bodies, not written back
  uint64_t syncedWrites_ = ~uint64_t{0};  // Transform::writeCount() when every transform was last in step
  std::vector<size_t> depthStart_;
  std::vector<Collider2D*> inSyncColliders_;  // colliders checked before this step's write-back
  uint64_t nextSeq_ = 1;
  bool bodiesDirty_ = false;
  bool jointsDirty_ = false;  // a joint may need building
  bool movesPending_ = false;  // a body has a MovePosition or MoveRotation for the next step

  std::unordered_map<PairKey, Pair, PairHash> pairs_;
  std::vector<Event> stepEvents_;
  std::vector<Event> removalEvents_;
  std::vector<BreakEvent> breakEvents_;
  std::vector<Stay> stays_;  // the first ones are this step's
  std::vector<size_t> stayOrder_;
  Collision2D stayCollision_;
  std::deque<std::vector<Ref<Behaviour>>> snapshots_;  // one per nested delivery (they stay put)
  size_t snapshotDepth_ = 0;
  int removing_ = 0;
  int rebuilding_ = 0;
  bool inStep_ = false;
};

// Static facade over the current World's physics, the way behaviours call it.
struct Physics2D {
  static PhysicsWorld2D& Get();
  static glm::vec2 gravity();
  static void SetGravity(glm::vec2 g);
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  static RaycastHit2D Raycast(glm::vec2 origin, glm::vec2 direction, float distance = kInfinity,
                              int layerMask = kDefaultRaycastLayers);
  static std::vector<RaycastHit2D> RaycastAll(glm::vec2 origin, glm::vec2 direction, float distance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers);
  static RaycastHit2D CircleCast(glm::vec2 origin, float radius, glm::vec2 direction, float distance = kInfinity,
                                 int layerMask = kDefaultRaycastLayers);
  static std::vector<RaycastHit2D> CircleCastAll(glm::vec2 origin, float radius, glm::vec2 direction,
                                                 float distance = kInfinity, int layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapPoint(glm::vec2 point, int layerMask = kDefaultRaycastLayers);
  static std::vector<Collider2D*> OverlapPointAll(glm::vec2 point, int layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapCircle(glm::vec2 center, float radius, int layerMask = kDefaultRaycastLayers);
  static std::vector<Collider2D*> OverlapCircleAll(glm::vec2 center, float radius,
                                                   int layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapBox(glm::vec2 center, glm::vec2 size, float angleDegrees,
                                int layerMask = kDefaultRaycastLayers);
  static std::vector<Collider2D*> OverlapBoxAll(glm::vec2 center, glm::vec2 size, float angleDegrees,
                                                int layerMask = kDefaultRaycastLayers);
};

}  // namespace engine
