#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "engine/assets/asset_store.h"
#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

TEST(Rigidbody2D, FallsOntoStaticColliderAndWritesItsTransform) {
  World w;
  Ground(w, "Ground", {0, 0}, {10, 1});
  auto* box = Box(w, "Box", {0, 3}, {1, 1}, RigidbodyType2D::Dynamic);
  Steps(w, 150);
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.05f);
  EXPECT_NEAR(box->GetComponent<Rigidbody2D>()->velocity().y, 0.0f, 0.05f);
}

TEST(Rigidbody2D, ConstraintsHoldTheFrozenAxes) {
  struct Case {
    int flags;
    bool xFree, yFree, turnFree;
  };
  for (Case c : {Case{kConstraintsNone, true, true, true}, Case{kFreezeRotation, true, true, false},
                 Case{kFreezePositionX, false, true, true}, Case{kFreezePositionY, true, false, true},
                 Case{kFreezeAll, false, false, false}}) {
    SCOPED_TRACE(c.flags);
    World w;
    w.GetSystem<PhysicsWorld2D>().SetGravity({3, -3});
    auto* box = Box(w, "Box", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    auto* rb = box->GetComponent<Rigidbody2D>();
    rb->SetConstraints(c.flags);
    rb->SetAngularVelocity(90);
    Steps(w, 25);
    EXPECT_EQ(std::abs(rb->position().x) > 0.1f, c.xFree);
    EXPECT_EQ(std::abs(rb->position().y) > 0.1f, c.yFree);
    EXPECT_EQ(std::abs(rb->rotation()) > 5, c.turnFree);
  }
}

TEST(Rigidbody2D, MovesArePhysicalAndTeleportsFollowTheTransform) {
  World w;
  auto* box = Box(w, "Box", {0, 0}, {1, 1}, RigidbodyType2D::Kinematic);
  auto* rb = box->GetComponent<Rigidbody2D>();
  rb->MovePosition({1, 0.5f});
  rb->MoveRotation(90);
  Steps(w, 1);
  EXPECT_NEAR(box->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 90.0f, 1e-3f);
  EXPECT_NEAR(box->transform().eulerAngles().z, 90.0f, 1e-3f);
  Steps(w, 3);  // the move's velocity is for one step only
  EXPECT_NEAR(box->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 90.0f, 1e-3f);

  box->transform().SetPosition({5, 5, 0});
  box->transform().SetEulerAngles({0, 0, 100});
  Steps(w, 1);
  EXPECT_NEAR(rb->position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(rb->rotation(), 100.0f, 1e-3f);  // continuous from 90, not wrapped

  // Setting the body's rotation or position right after moving the transform keeps the other half.
  box->transform().SetPosition({-3, 2, 0});
  rb->SetRotation(0);
  EXPECT_NEAR(box->transform().position().x, -3.0f, 1e-4f);
  EXPECT_NEAR(rb->position().y, 2.0f, 1e-4f);
  box->transform().SetEulerAngles({0, 0, 30});
  rb->SetPosition({4, 4});
  Steps(w, 1);
  EXPECT_NEAR(rb->rotation(), 30.0f, 1e-3f);
  EXPECT_NEAR(box->transform().position().x, 4.0f, 1e-4f);
}

TEST(Rigidbody2D, DeactivationPausesTheBodyAndDestructionRemovesIt) {
  World w;
  auto* box = Box(w, "Box", {0, 0}, {1, 1}, RigidbodyType2D::Dynamic);
  auto& physics = w.GetSystem<PhysicsWorld2D>();
  Steps(w, 10);
  float y = box->transform().position().y;
  box->SetActive(false);
  EXPECT_EQ(physics.OverlapPoint({0, y}, kAllLayers), nullptr);
  Steps(w, 10);
  EXPECT_EQ(box->transform().position().y, y);
  box->SetActive(true);
  Steps(w, 10);
  EXPECT_LT(box->transform().position().y, y - 0.1f);
  EXPECT_EQ(physics.bodyCount(), 1u);
  w.Destroy(box);
  Steps(w, 1);
  EXPECT_EQ(physics.bodyCount(), 0u);
  EXPECT_EQ(physics.box2d().GetBodyCount(), 1);  // only the ground of world-anchored joints is left
}

// A collider (or joint) that wakes before its object's body may not give that body a Box2D body of
// its own: a body that never wakes never hears OnDestroy and would stay in the world once freed.
struct HideInAwake : Behaviour {
  void Awake() override { gameObject().SetActive(false); }
};

TEST(Rigidbody2D, BodyThatNeverWokeLeavesNothingBehind) {
  for (bool joint : {false, true}) {
    SCOPED_TRACE(joint ? "a joint connected to it" : "a collider before it");
    World w;
    SceneObject* other = Box(w, "Other", {3, 0}, {1, 1}, RigidbodyType2D::Dynamic);
    SceneObject* obj = w.CreateObject("Piece");
    obj->SetActive(false);
    if (joint) other->AddComponent<HingeJoint2D>()->SetConnectedBody(obj->AddComponent<Rigidbody2D>());
    else obj->AddComponent<BoxCollider2D>();
    if (!joint) {
      obj->AddComponent<HideInAwake>();
      obj->AddComponent<Rigidbody2D>();
      obj->SetActive(true);  // the collider wakes, then the object hides before its body wakes
    }  // else the body's object stays inactive
    Steps(w, 2);
    w.DestroyImmediate(obj);
    Steps(w, 5);
    EXPECT_EQ(w.GetSystem<PhysicsWorld2D>().box2d().GetBodyCount(), 2);  // the ground body and Other's
  }
}

TEST(Rigidbody2D, TemplatesNameThePhysicsComponents) {
  World w;
  json node = {{"name", "Piece"},
               {"layer", 8},
               {"components",
                {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}, {"mass", 22}, {"constraints", "FreezeRotation"}},
                 {{"type", "CapsuleCollider2D"}, {"size", {0.5, 2}}},
                 {{"type", "HingeJoint2D"}, {"anchor", {0, -1}}, {"breakForce", 1000}}}}};
  TreeBuilder builder(w, "test");
  SceneObject* tmpl = builder.Build(node, nullptr);
  builder.Finish();
  ASSERT_NE(tmpl, nullptr);
  auto* piece = w.Instantiate(*tmpl, glm::vec3(3, 1, 0), glm::vec3(0));
  auto* rb = piece->GetComponent<Rigidbody2D>();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_EQ(rb->mass(), 22);
  EXPECT_TRUE(rb->freezeRotation());
  ASSERT_NE(piece->GetComponent<HingeJoint2D>(), nullptr);
  EXPECT_EQ(piece->GetComponent<HingeJoint2D>()->breakForce(), 1000);
  // The capsule spans y from 0 to 2 around the copy's position.
  EXPECT_EQ(Physics2D::OverlapPoint({3, 1.9f}, 1 << 8), piece->GetComponent<Collider2D>());
  EXPECT_EQ(Physics2D::OverlapPoint({3, 2.1f}, 1 << 8), nullptr);
}

TEST(Collider2D, ChildCollidersShapeTheBodyAboveAndFollowTheirObject) {
  World w;
  auto* hero = w.CreateObject("Hero");
  auto* rb = hero->AddComponent<Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Kinematic);
  auto* foot = w.CreateObject("Foot", &hero->transform());
  foot->transform().SetLocalPosition({0, -1, 0});
  auto* circle = foot->AddComponent<CircleCollider2D>();
  EXPECT_EQ(circle->attachedRigidbody(), rb);
  EXPECT_EQ(Physics2D::OverlapPoint({0, -1.4f}), circle);
  foot->transform().SetLocalPosition({0, -3, 0});
  EXPECT_EQ(Physics2D::OverlapPoint({0, -1.4f}), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({0, -3.4f}), circle);
  // The body moving carries the child collider.
  rb->SetVelocity({1, 0});
  Steps(w, 50);
  EXPECT_EQ(Physics2D::OverlapPoint({1, -3.4f}), circle);
  // Without the body the collider stays where it is, as a fixed one.
  w.DestroyImmediate(rb);
  EXPECT_EQ(circle->attachedRigidbody(), nullptr);
  EXPECT_EQ(Physics2D::OverlapPoint({1, -3.4f}), circle);
}

// Box2D recomputes mass from density when rotation is frozen or freed; the set mass must survive that.
TEST(Rigidbody2D, SetMassSurvivesEveryConstraintChange) {
  for (float mass : {1.0f, 100.0f}) {
    SCOPED_TRACE(mass);
    World w;
    auto* box = Box(w, "Plank", {0, 0}, {2, 0.12f}, RigidbodyType2D::Dynamic, mass);
    auto* rb = box->GetComponent<Rigidbody2D>();
    for (int flags : {int(kFreezeRotation), int(kConstraintsNone), int(kFreezeAll), int(kFreezePositionX),
                      int(kConstraintsNone)}) {
      SCOPED_TRACE(flags);
      rb->SetConstraints(flags);
      EXPECT_FLOAT_EQ(rb->body()->GetMass(), mass);
      EXPECT_FLOAT_EQ(rb->mass(), mass);
    }
    rb->SetFreezeRotation(true);
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    EXPECT_FLOAT_EQ(rb->body()->GetMass(), mass);
    rb->SetFreezeRotation(false);
    EXPECT_FLOAT_EQ(rb->body()->GetMass(), mass);
    EXPECT_GT(rb->inertia(), 0.0f);  // free to turn again
  }
}

TEST(Rigidbody2D, WriteBackTouchesOnlyWhatMovedAndUndoesNudgesTooSmallToMove) {
  World w;
  auto* box = Box(w, "Box", {0, 0}, {1, 1}, RigidbodyType2D::Kinematic);
  auto* rb = box->GetComponent<Rigidbody2D>();
  Steps(w, 2);
  // A body at rest leaves its transform alone.
  const uint64_t stamp = box->transform().changeStamp();
  Steps(w, 5);
  EXPECT_EQ(box->transform().changeStamp(), stamp);

  // Too small a move to reach the body: the body's pose is written back over it.
  box->transform().SetPosition({2e-6f, 0, 0});
  Steps(w, 1);
  EXPECT_EQ(box->transform().position().x, rb->position().x);
  EXPECT_EQ(rb->position().x, 0.0f);

  // Moving again, it is written every step.
  rb->SetVelocity({1, 0});
  Steps(w, 1);
  EXPECT_NE(box->transform().changeStamp(), stamp);
  EXPECT_NEAR(box->transform().position().x, 0.02f, 1e-5f);
}

TEST(Rigidbody2D, BodyBelowAMovingBodyEndsWhereItsOwnBodyIs) {
  // The lower body is registered first: the write-back must still go parents first.
  World w;
  w.GetSystem<PhysicsWorld2D>().SetGravity({0, 0});
  auto* carrier = w.CreateObject("Carrier");
  auto* rider = Box(w, "Rider", {0, 0}, {0.5f, 0.5f}, RigidbodyType2D::Dynamic);
  rider->transform().SetParent(&carrier->transform());
  rider->transform().SetLocalPosition({0, 3, 0});
  auto* crb = carrier->AddComponent<Rigidbody2D>();
  crb->SetBodyType(RigidbodyType2D::Kinematic);
  crb->SetVelocity({5, 0});
  auto* rrb = rider->GetComponent<Rigidbody2D>();
  rrb->SetVelocity({0, 1});
  Steps(w, 10);
  EXPECT_NEAR(carrier->transform().position().x, 1.0f, 1e-4f);
  EXPECT_NEAR(rider->transform().position().x, rrb->position().x, 1e-4f);
  EXPECT_NEAR(rider->transform().position().y, rrb->position().y, 1e-4f);
  EXPECT_NEAR(rrb->position().y, 3.2f, 1e-3f);
}

TEST(Rigidbody2D, MoveAskedForBeforeTheBodyExistsIsMadeOnceItDoes) {
  World w;
  w.GetSystem<PhysicsWorld2D>().SetGravity({0, 0});
  auto* obj = w.CreateObject("Late");
  obj->SetActive(false);
  auto* rb = obj->AddComponent<Rigidbody2D>();
  rb->SetBodyType(RigidbodyType2D::Kinematic);
  rb->MovePosition({0.5f, 0.25f});
  Steps(w, 2);  // no body yet
  obj->SetActive(true);
  Steps(w, 1);
  EXPECT_NEAR(obj->transform().position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(obj->transform().position().y, 0.25f, 1e-4f);
}

TEST(Rigidbody2D, StaticBodyBelowAMovingBodyIsCarriedAlong) {
  World w;
  w.GetSystem<PhysicsWorld2D>().SetGravity({0, 0});
  auto* carrier = Box(w, "Carrier", {0, 0}, {1, 1}, RigidbodyType2D::Kinematic);
  auto* post = Box(w, "Post", {0, 2}, {0.2f, 0.2f}, RigidbodyType2D::Static);
  post->transform().SetParent(&carrier->transform());
  carrier->GetComponent<Rigidbody2D>()->SetVelocity({2, 0});
  Steps(w, 10);
  // The post's transform rides on the carrier's; its fixed body is put where the transform went.
  EXPECT_NEAR(post->transform().position().x, 0.4f, 1e-4f);
  Steps(w, 1);
  EXPECT_NEAR(post->GetComponent<Rigidbody2D>()->position().x, 0.4f, 1e-4f);
}
