#include <gtest/gtest.h>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

TEST(Contacts, CollisionNotifiesBothSidesEnterStayAndExitOnDeactivation) {
  World w;
  auto* ground = Ground(w, "Ground", {0, 0}, {10, 1});
  auto* box = Box(w, "Box", {0, 1.5f}, {1, 1}, RigidbodyType2D::Dynamic);
  auto* g = ground->AddComponent<Recorder>();
  auto* b = box->AddComponent<Recorder>();
  Steps(w, 60);  // lands after about 16 steps, then rests
  for (Recorder* r : {g, b}) {
    EXPECT_EQ(r->Count("CollisionEnter"), 1);
    EXPECT_GT(r->Count("CollisionStay"), 40);
    EXPECT_EQ(r->Count("CollisionExit"), 0);
    ASSERT_FALSE(r->log.empty());
    EXPECT_EQ(r->log.front().what, "CollisionEnter");  // stay never comes first
  }
  EXPECT_EQ(b->log.front().other, "Ground");
  EXPECT_EQ(g->log.front().other, "Box");
  // Normals point away from the other collider: up into the box, down into the ground.
  EXPECT_NEAR(b->log.back().normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(g->log.back().normal.y, -1.0f, 1e-3f);

  g->Clear();
  b->Clear();
  box->SetActive(false);
  EXPECT_EQ(g->Count("CollisionExit"), 1);  // at once, the box is gone
  Steps(w, 5);
  EXPECT_EQ(g->log.size(), 1u);
  EXPECT_TRUE(b->log.empty());
}

TEST(Contacts, TriggerNotifiesBothSidesAndEndsWhenDestroyed) {
  World w;
  auto* zone = Ground(w, "Zone", {0, 0}, {4, 4});
  zone->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  auto* ball = Box(w, "Ball", {0, 1}, {0.5f, 0.5f}, RigidbodyType2D::Kinematic);
  ball->GetComponent<Rigidbody2D>()->SetVelocity({0, -1});
  // A kinematic body only meets dynamic ones; give the zone a dynamic body without gravity.
  auto* zb = zone->AddComponent<Rigidbody2D>();
  zb->SetGravityScale(0);
  auto* z = zone->AddComponent<Recorder>();
  auto* b = ball->AddComponent<Recorder>();
  Steps(w, 10);
  for (Recorder* r : {z, b}) {
    EXPECT_EQ(r->Count("TriggerEnter"), 1);
    EXPECT_EQ(r->Count("TriggerStay"), 9);
    EXPECT_EQ(r->Count("CollisionEnter"), 0);
  }
  w.Destroy(ball);
  Steps(w, 1);  // the destroy happens at the end of this frame
  EXPECT_EQ(z->Count("TriggerExit"), 1);
  Steps(w, 3);
  EXPECT_EQ(z->Count("TriggerExit"), 1);
  EXPECT_EQ(z->Count("TriggerStay"), 10);
}

TEST(Contacts, LeavingATriggerSendsExitToBoth) {
  World w;
  auto* zone = Ground(w, "Zone", {0, 0}, {1, 1});
  zone->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
  auto* ball = Box(w, "Ball", {0, 0}, {0.2f, 0.2f}, RigidbodyType2D::Dynamic);
  ball->GetComponent<Rigidbody2D>()->SetGravityScale(0);
  ball->GetComponent<Rigidbody2D>()->SetVelocity({5, 0});
  auto* z = zone->AddComponent<Recorder>();
  auto* b = ball->AddComponent<Recorder>();
  Steps(w, 20);
  for (Recorder* r : {z, b}) {
    EXPECT_EQ(r->Count("TriggerEnter"), 1);
    EXPECT_EQ(r->Count("TriggerExit"), 1);
    EXPECT_EQ(r->log.back().what, "TriggerExit");
  }
}

TEST(Contacts, LayerSwitchTakesEffectOnExistingAndNewContacts) {
  World w;
  auto* ground = Ground(w, "Ground", {0, 0}, {10, 1}, /*layer=*/10);
  auto* hero = Box(w, "Hero", {0, 1}, {1, 1}, RigidbodyType2D::Dynamic, 40, /*layer=*/11);
  auto* g = ground->AddComponent<Recorder>();
  auto& physics = w.GetSystem<PhysicsWorld2D>();
  Steps(w, 20);
  EXPECT_EQ(g->Count("CollisionEnter"), 1);
  EXPECT_NEAR(hero->transform().position().y, 1.0f, 0.05f);

  physics.IgnoreLayerCollision(10, 11, true);
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(11, 10));
  Steps(w, 30);
  EXPECT_EQ(g->Count("CollisionExit"), 1);
  EXPECT_LT(hero->transform().position().y, -0.5f);  // fell through the bank

  // Switching back lets a new contact form (and only between these layers).
  physics.IgnoreLayerCollision(10, 11, false);
  auto* other = Box(w, "Crate", {3, 2}, {1, 1}, RigidbodyType2D::Dynamic, 1, /*layer=*/11);
  Steps(w, 60);
  EXPECT_NEAR(other->transform().position().y, 1.0f, 0.05f);
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(10, 11));
}

TEST(Contacts, ObjectLayerChangeIsFollowed) {
  World w;
  auto& physics = w.GetSystem<PhysicsWorld2D>();
  physics.IgnoreLayerCollision(3, 4, true);
  Ground(w, "Ground", {0, 0}, {10, 1}, 4);
  auto* box = Box(w, "Box", {0, 1}, {1, 1}, RigidbodyType2D::Dynamic, 1, 0);
  Steps(w, 20);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.05f);
  box->SetLayer(3);
  Steps(w, 30);
  EXPECT_LT(box->transform().position().y, 0.0f);
}

// A handler that destroys either side at once (a piece that breaks on impact, a hero eaten): the
// objects, colliders and bodies the notification is still walking keep answering as absent.
struct DestroyOnImpact : Behaviour {
  bool other = false;  // destroy the other side, else this object
  std::string when;    // "CollisionEnter", "CollisionStay" or "JointBreak"
  void Hit(Collider2D& o) { world().DestroyImmediate(other ? &o.gameObject() : &gameObject()); }
  void OnCollisionEnter2D(const Collision2D& c) override {
    if (when == "CollisionEnter") Hit(*c.collider());
  }
  void OnCollisionStay2D(const Collision2D& c) override {
    if (when == "CollisionStay") Hit(*c.collider());
  }
  void OnJointBreak2D(Joint2D&) override {
    if (when == "JointBreak") world().DestroyImmediate(&gameObject());
  }
};

TEST(Contacts, HandlersMayDestroyEitherSideAtOnce) {
  for (const char* when : {"CollisionEnter", "CollisionStay", "JointBreak"})
    for (bool other : {false, true}) {
      if (other && std::string(when) == "JointBreak") continue;
      SCOPED_TRACE(std::string(when) + (other ? ", the other side" : ", itself"));
      World w;
      auto* ground = Ground(w, "Ground", {0, 0}, {10, 1});
      // The box's collider sits on a child, so the body's object is a second target of each call.
      auto* box = w.CreateObject("Box");
      box->transform().SetPosition({0, 1.5f, 0});
      box->AddComponent<Rigidbody2D>();
      auto* foot = w.CreateObject("Foot", &box->transform());
      foot->AddComponent<BoxCollider2D>()->SetSize({1, 1});
      for (SceneObject* o : {ground, box, foot}) {
        auto* d = o->AddComponent<DestroyOnImpact>();
        d->when = o == foot ? when : "";
        d->other = other;
        o->AddComponent<Recorder>();
      }
      if (std::string(when) == "JointBreak") {
        auto* hinge = foot->AddComponent<HingeJoint2D>();
        hinge->SetBreakForce(0.001f);
      }
      Steps(w, 40);
      EXPECT_EQ(w.Find(other ? "Ground" : "Foot"), nullptr);
    }
}
