/*
 * Checks hinge and distance joints through short simulations, comparing where bodies end up with
 * what the geometry predicts. Joint settings are changed on components, then at least one step is
 * run before the Box2D joint is read, since joints are built before a step. Several tests keep a
 * pointer to the Box2D joint to tell whether it was kept, rebuilt or copied. The last test copies
 * a whole tree and checks that the copy's joint and bodies are separate from the original's.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "physics_test_util.h"

using namespace engine;
using namespace physics_test;

namespace {
// A body of `mass` hanging still from a hinge to the world at its own centre: the hinge carries its weight.
struct Hanging {
  SceneObject* obj;
  HingeJoint2D* hinge;
  Recorder* recorder;
};

// No connected body is set, so the hinge holds the box to the world. The Recorder sits on the same
// object because the break is reported to the joint's owner.
Hanging Hang(World& w, float mass, float breakForce) {
  auto* obj = Box(w, "Weight", {0, 5}, {1, 1}, RigidbodyType2D::Dynamic, mass);
  auto* hinge = obj->AddComponent<HingeJoint2D>();
  hinge->SetBreakForce(breakForce);
  auto* rec = obj->AddComponent<Recorder>();
  return {obj, hinge, rec};
}
}  // namespace

TEST(HingeJoint2D, BreaksOnlyAboveItsBreakForceAndTellsItsOwner) {
  struct Case {
    float breakForce;
    bool breaks;
  };
  // Weight of 2 kg: 19.62 N.
  for (Case c : {Case{25, false}, Case{19.0f, true}, Case{0, true}, Case{kInfinity, false}}) {
    SCOPED_TRACE(c.breakForce);
    World w;
    Hanging h = Hang(w, 2, c.breakForce);
    // The Ref turns false once the component is removed, while the raw pointer in h is afterwards
    // only compared, not followed.
    Ref<HingeJoint2D> hinge(h.hinge);
    // 50 steps are one second, in which a freed body falls about 0.5 * 9.81 = 4.9 units, from 5 to
    // near 0 and well under the limit of 2 below.
    Steps(w, 50);
    if (c.breaks) {
      ASSERT_EQ(h.recorder->broken.size(), 1u);
      EXPECT_EQ(h.recorder->broken[0], h.hinge);
      EXPECT_FALSE(hinge);  // removed once the frame has ended
      EXPECT_LT(h.obj->transform().position().y, 2.0f);  // and the body fell
    } else {
      EXPECT_TRUE(h.recorder->broken.empty());
      ASSERT_TRUE(hinge);
      // A body at rest needs an upward force equal to its weight, 2 * 9.81 = 19.62 N, which is the
      // value the break force is measured against.
      EXPECT_NEAR(glm::length(hinge->reactionForce()), 2 * 9.81f, 0.05f);
      EXPECT_NEAR(h.obj->transform().position().y, 5.0f, 0.01f);
    }
  }
}

TEST(HingeJoint2D, ConnectsAtTheOwnersLocalAnchorAndKeepsItsJointAcrossBodyTypeSwitches) {
  World w;
  // A plank pinned to a static anchor by its left end swings down about that end once dynamic.
  auto* anchor = w.CreateObject("Anchor");
  anchor->transform().SetPosition({0, 0, 0});
  auto* anchorBody = anchor->AddComponent<Rigidbody2D>();
  anchorBody->SetBodyType(RigidbodyType2D::Static);
  auto* plank = Box(w, "Plank", {1, 0}, {2, 0.2f}, RigidbodyType2D::Kinematic);
  auto* hinge = plank->AddComponent<HingeJoint2D>();
  hinge->SetConnectedBody(anchorBody);
  // The plank is 2 long with its centre at x = 1, so the local point (-1, 0) is its left end, at
  // the world origin where the anchor stands.
  hinge->SetAnchor({-1, 0});
  Steps(w, 5);
  ASSERT_TRUE(hinge->isActive());
  // The connected anchor was not set: it follows from the owner's anchor, here the origin in the
  // anchor body's frame.
  EXPECT_NEAR(hinge->connectedAnchor().x, 0.0f, 1e-5f);
  auto* rb = plank->GetComponent<Rigidbody2D>();
  // Kept to show below that changing the body type doesn't rebuild the joint.
  auto* solverJoint = hinge->joint();
  EXPECT_NEAR(plank->transform().position().x, 1.0f, 1e-5f);  // kinematic: held

  rb->SetBodyType(RigidbodyType2D::Dynamic);
  float lowest = 0;
  for (int i = 0; i < 100; ++i) {
    Steps(w, 1);
    // The left end stays on the anchor while the plank swings about it.
    ASSERT_LT(glm::length(glm::vec2(plank->transform().TransformPoint({-1, 0, 0}))), 0.02f);
    // The lowest point is gathered at each step, because the plank may already be swinging up
    // again when the loop ends. Its centre circles at radius 1, so -1 is the limit and -0.95 means
    // it passed almost straight down.
    lowest = std::min(lowest, plank->transform().position().y);
  }
  EXPECT_EQ(hinge->joint(), solverJoint);
  EXPECT_LT(lowest, -0.95f);

  rb->SetBodyType(RigidbodyType2D::Kinematic);
  // A kinematic body keeps moving at its velocity in Box2D, so the swing's remaining speed must be
  // cleared for the plank to stay still.
  rb->SetVelocity({0, 0});
  rb->SetAngularVelocity(0);
  glm::vec3 held = plank->transform().position();
  Steps(w, 10);
  EXPECT_EQ(hinge->joint(), solverJoint);
  EXPECT_NEAR(glm::distance(plank->transform().position(), held), 0.0f, 1e-5f);
}

TEST(HingeJoint2D, IsBuiltAgainAfterEachChangeOnceItHasBeenBuilt) {
  World w;
  // Without gravity the plank stays at x = 1, so anchor positions can be worked out exactly: 1 - 1
  // = 0 first, then 1 + 1 = 2 after the anchor moves to the other end.
  w.GetSystem<PhysicsWorld2D>().SetGravity({0, 0});
  auto* plank = Box(w, "Plank", {1, 0}, {2, 0.2f}, RigidbodyType2D::Dynamic);
  auto* other = Box(w, "Other", {5, 0}, {1, 1}, RigidbodyType2D::Static);
  auto* hinge = plank->AddComponent<HingeJoint2D>();
  hinge->SetAnchor({-1, 0});
  Steps(w, 2);
  ASSERT_NE(hinge->joint(), nullptr);
  EXPECT_NEAR(hinge->joint()->GetAnchorA().x, 0.0f, 1e-4f);

  hinge->SetAnchor({1, 0});
  Steps(w, 1);
  ASSERT_NE(hinge->joint(), nullptr);
  EXPECT_NEAR(hinge->joint()->GetAnchorA().x, 2.0f, 1e-4f);

  hinge->SetConnectedBody(other->GetComponent<Rigidbody2D>());
  Steps(w, 1);
  ASSERT_NE(hinge->joint(), nullptr);
  // Box2D's body B is the connected one; body A is the hinge's owner.
  EXPECT_EQ(hinge->joint()->GetBodyB(), other->GetComponent<Rigidbody2D>()->body());

  hinge->SetEnabled(false);
  Steps(w, 1);
  EXPECT_EQ(hinge->joint(), nullptr);
  hinge->SetEnabled(true);
  Steps(w, 1);
  ASSERT_NE(hinge->joint(), nullptr);
  // The rebuilt joint must still reach the same connected body, so switching a hinge off and on
  // loses no settings.
  EXPECT_EQ(hinge->joint()->GetBodyB(), other->GetComponent<Rigidbody2D>()->body());
}

TEST(DistanceJoint2D, HoldsItsConfiguredDistance) {
  World w;
  auto* ball = Box(w, "Ball", {3, 0}, {0.2f, 0.2f}, RigidbodyType2D::Dynamic);
  auto* rope = ball->AddComponent<DistanceJoint2D>();
  // With no connected body this anchor is a point in the world. The ball starts at (3, 0) and no
  // distance is set, so the joint takes 3 from where the two are.
  rope->SetConnectedAnchor({0, 0});
  rope->SetAutoConfigureConnectedAnchor(false);
  float lowest = 0;
  for (int i = 0; i < 100; ++i) {
    Steps(w, 1);
    ASSERT_NEAR(glm::length(glm::vec2(ball->transform().position())), 3.0f, 0.05f);
    lowest = std::min(lowest, ball->transform().position().y);
  }
  EXPECT_NEAR(rope->distance(), 3.0f, 1e-4f);
  EXPECT_LT(lowest, -2.9f);  // swung down on the rope
}

TEST(Instantiate, CopiedTreeGetsItsOwnBodiesAndJoints) {
  World w;
  auto* root = w.CreateObject("Bridge");
  auto* rootBody = root->AddComponent<Rigidbody2D>();
  rootBody->SetBodyType(RigidbodyType2D::Static);
  auto* piece = w.CreateObject("Piece", &root->transform());
  piece->transform().SetLocalPosition({1, 0, 0});
  piece->AddComponent<Rigidbody2D>()->SetMass(3);
  piece->AddComponent<BoxCollider2D>()->SetSize({2, 0.2f});
  auto* hinge = piece->AddComponent<HingeJoint2D>();
  hinge->SetConnectedBody(rootBody);
  hinge->SetAnchor({-1, 0});
  hinge->SetBreakForce(1000);
  Steps(w, 1);

  auto* copy = w.Instantiate(*root, glm::vec3(10, 0, 0), glm::vec3(0));
  auto* copyPiece = copy->transform().Find("Piece");
  ASSERT_NE(copyPiece, nullptr);
  auto* copyHinge = copyPiece->gameObject().GetComponent<HingeJoint2D>();
  auto* copyBody = copyPiece->gameObject().GetComponent<Rigidbody2D>();
  ASSERT_NE(copyHinge, nullptr);
  // A reference to a body inside the copied tree must point at the copy's own body, otherwise the
  // copied piece would hang from the original bridge.
  EXPECT_EQ(copyHinge->connectedBody(), copy->GetComponent<Rigidbody2D>());
  EXPECT_EQ(copyHinge->breakForce(), 1000);
  EXPECT_EQ(copyBody->mass(), 3);
  Steps(w, 1);  // joints are built before the next step
  ASSERT_TRUE(copyHinge->isActive());
  // Had the copy shared the solver's joint or body, moving or destroying one tree would disturb
  // the other.
  EXPECT_NE(copyHinge->joint(), hinge->joint());
  EXPECT_NE(copyBody->body(), piece->GetComponent<Rigidbody2D>()->body());
  // Each piece swings from its own root: the copy's about (10, 0), the original's about (0, 0).
  for (int i = 0; i < 50; ++i) {
    Steps(w, 1);
    // The copied piece sits at 10 + 1 = 11, so its left end is at 10, where the copied root is.
    ASSERT_LT(glm::distance(glm::vec2(copyPiece->TransformPoint({-1, 0, 0})), glm::vec2(10, 0)), 0.02f);
    ASSERT_LT(glm::length(glm::vec2(piece->transform().TransformPoint({-1, 0, 0}))), 0.02f);
  }
  EXPECT_LT(copyPiece->position().y, -0.3f);  // it fell from level, swinging
}
