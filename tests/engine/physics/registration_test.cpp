// Bodies, colliders and joints leaving the physics world in any order - between steps, from a contact
// handler, from a break handler, a component at a time - leave it consistent: what the world lists is
// what Box2D holds, joints at a destroyed body go with it, survivors keep stepping and hear each exit once.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <functional>
#include <vector>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {

// What the world lists against what Box2D holds: one Box2D body per Rigidbody2D with a body, one per
// collider without one (its own fixed body), and the ground.
void ExpectConsistent(World& w, const char* when) {
  auto& p = w.GetSystem<PhysicsWorld2D>();
  size_t bodies = 0, fixedColliders = 0, builtJoints = 0;
  for (auto* rb : w.FindObjectsOfType<Rigidbody2D>(true))
    if (rb->body()) ++bodies;
  for (auto* c : w.FindObjectsOfType<Collider2D>(true))
    if (c->isActiveAndEnabled() && !c->attachedRigidbody()) ++fixedColliders;
  for (auto* j : w.FindObjectsOfType<Joint2D>(true)) {
    if (!j->joint()) continue;
    ++builtJoints;
    // A built joint never reaches a Box2D body nobody owns any more.
    for (b2Body* b : {j->joint()->GetBodyA(), j->joint()->GetBodyB()}) {
      bool known = b == p.groundBody();
      for (auto* rb : w.FindObjectsOfType<Rigidbody2D>(true)) known = known || rb->body() == b;
      EXPECT_TRUE(known) << when << ": a joint of '" << j->gameObject().name() << "' reaches a destroyed body";
    }
  }
  EXPECT_EQ(p.bodyCount(), w.FindObjectsOfType<Rigidbody2D>(true).size()) << when;
  EXPECT_EQ(static_cast<size_t>(p.box2d().GetBodyCount()), 1 + bodies + fixedColliders) << when;
  EXPECT_EQ(static_cast<size_t>(p.box2d().GetJointCount()), builtJoints) << when;
}

// A chain of boxes hanging from the world, each hinged to the one before.
std::vector<SceneObject*> Chain(World& w, int n) {
  std::vector<SceneObject*> links;
  for (int i = 0; i < n; ++i) {
    auto* obj = Box(w, "Link" + std::to_string(i), {static_cast<float>(i), 10}, {0.9f, 0.2f}, RigidbodyType2D::Dynamic);
    auto* hinge = obj->AddComponent<HingeJoint2D>();
    hinge->SetAnchor({-0.5f, 0});
    if (i > 0) hinge->SetConnectedBody(links.back()->GetComponent<Rigidbody2D>());
    links.push_back(obj);
  }
  return links;
}

struct OnEnter : Behaviour {
  std::function<void(const Collision2D&)> run;
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (run) run(c);
  }
};

}  // namespace

TEST(Registration, ObjectsAndComponentsLeaveInMixedOrderBetweenSteps) {
  World w;
  auto links = Chain(w, 24);
  Steps(w, 3);
  ExpectConsistent(w, "built");
  // Whole objects at once and deferred, a body alone (its collider stays, fixed), a collider alone,
  // a joint alone; from both ends and the middle.
  w.DestroyImmediate(links[12]);
  ExpectConsistent(w, "middle link destroyed");
  w.DestroyImmediate(links[0]->GetComponent<Rigidbody2D>());
  ExpectConsistent(w, "first body destroyed");
  w.DestroyImmediate(links[5]->GetComponent<BoxCollider2D>());
  w.DestroyImmediate(links[7]->GetComponent<HingeJoint2D>());
  w.Destroy(links[23]);
  w.Destroy(links[1]);
  Steps(w, 1);
  ExpectConsistent(w, "deferred destroys");
  for (int i = 20; i >= 14; i -= 2) w.DestroyImmediate(links[static_cast<size_t>(i)]);
  for (int i = 2; i <= 10; i += 4) w.DestroyImmediate(links[static_cast<size_t>(i)]);
  ExpectConsistent(w, "every other link");
  // New ones join after the holes; the survivors step on and stay sound.
  auto more = Chain(w, 5);
  Steps(w, 50);
  ExpectConsistent(w, "after more steps");
  for (auto* rb : w.FindObjectsOfType<Rigidbody2D>()) {
    EXPECT_TRUE(std::isfinite(rb->position().x) && std::isfinite(rb->position().y)) << rb->gameObject().name();
  }
  // The first of the new chain still hangs from its hinge to the world, where it was pinned.
  auto* pin = more[0]->GetComponent<HingeJoint2D>();
  EXPECT_TRUE(pin->isActive());
  const glm::vec2 pinned(more[0]->transform().TransformPoint(glm::vec3(pin->anchor(), 0)));
  EXPECT_NEAR(pinned.x, -0.5f, 0.05f);
  EXPECT_NEAR(pinned.y, 10.0f, 0.05f);
  for (auto* obj : w.RootObjects()) w.DestroyImmediate(obj);
  ExpectConsistent(w, "all destroyed");
  EXPECT_EQ(w.GetSystem<PhysicsWorld2D>().jointCount(), 0u);
}

TEST(Registration, BodiesDestroyedFromAContactHandlerLeaveTheRestHearingEachExitOnce) {
  World w;
  auto* ground = Ground(w, "Ground", {0, 0}, {40, 1});
  auto* groundLog = ground->AddComponent<Recorder>();
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 12; ++i)
    boxes.push_back(Box(w, "Box" + std::to_string(i), {static_cast<float>(i) * 2 - 12, 1.0f}, {1, 1}, RigidbodyType2D::Dynamic));
  // Every third box, on landing, destroys itself and its right-hand neighbour at once; the
  // neighbour may be one whose own enter is still to be delivered in this step.
  for (size_t i = 0; i < boxes.size(); i += 3) {
    auto* handler = boxes[i]->AddComponent<OnEnter>();
    SceneObject* self = boxes[i];
    SceneObject* next = boxes[i + 1];
    handler->run = [&w, self, next](const Collision2D&) {
      w.DestroyImmediate(next);
      w.DestroyImmediate(self);
    };
  }
  Steps(w, 40);
  ExpectConsistent(w, "after the landings");
  EXPECT_EQ(w.FindObjectsOfType<Rigidbody2D>().size(), 4u);
  // Each box the ground met and lost is one exit; the four left keep touching.
  int exits = groundLog->Count("CollisionExit");
  EXPECT_EQ(groundLog->Count("CollisionEnter") - exits, 4);
  EXPECT_LE(exits, 8);
  for (auto* rb : w.FindObjectsOfType<Rigidbody2D>()) EXPECT_TRUE(rb->gameObject().transform().position().y < 1.1f);
}

TEST(Registration, ABreakHandlerDestroyingBothBodiesOfItsJointLeavesTheWorldSound) {
  World w;
  auto links = Chain(w, 6);
  for (auto* link : links) link->GetComponent<HingeJoint2D>()->SetBreakForce(0);  // any load breaks them
  struct Breaker : Behaviour {
    World* world = nullptr;
    int* breaks = nullptr;
    void OnJointBreak2D(Joint2D& j) override {
      ++*breaks;
      if (auto* other = j.connectedBody()) world->DestroyImmediate(&other->gameObject());
      world->DestroyImmediate(&gameObject());
    }
  };
  int breaks = 0;
  for (size_t i = 1; i < links.size(); i += 2) {
    auto* b = links[i]->AddComponent<Breaker>();
    b->world = &w;
    b->breaks = &breaks;
  }
  Steps(w, 2);
  ExpectConsistent(w, "after the breaks");
  EXPECT_EQ(breaks, 3);
  EXPECT_TRUE(w.FindObjectsOfType<Rigidbody2D>().empty());
  Steps(w, 2);
  ExpectConsistent(w, "steps after");
}

TEST(Registration, ManyRoundTripsKeepTheListsToWhatIsLive) {
  World w;
  auto& p = w.GetSystem<PhysicsWorld2D>();
  std::vector<SceneObject*> kept;
  for (int round = 0; round < 20; ++round) {
    std::vector<SceneObject*> made;
    for (int i = 0; i < 50; ++i) made.push_back(Box(w, "B", {static_cast<float>(i), static_cast<float>(round) * 3}, {0.5f, 0.5f}, RigidbodyType2D::Static));
    kept.push_back(made[static_cast<size_t>(round)]);
    // In an order unlike creation (7 and 50 share no factor, so every one comes up once).
    for (size_t k = 0; k < made.size(); ++k)
      if (size_t i = (k * 7) % made.size(); static_cast<int>(i) != round) w.DestroyImmediate(made[i]);
    if (round % 3 == 0) Steps(w, 1);  // compaction happens between steps
  }
  EXPECT_EQ(p.bodyCount(), kept.size());
  ExpectConsistent(w, "after the rounds");
  // The survivors answer queries where they are.
  for (auto* obj : kept) {
    glm::vec2 at(obj->transform().position());
    EXPECT_EQ(p.OverlapPoint(at), obj->GetComponent<Collider2D>()) << obj->name();
  }
}
