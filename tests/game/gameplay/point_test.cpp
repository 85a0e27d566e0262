// Break forces a point sets while building and at go-live, and its balloon and weight stacks.
#include <gtest/gtest.h>

#include "bridge_test_util.h"
#include "engine/core/log.h"

using namespace bridge_test;
using Spanfolk::Gameplay::BuildObjects::Balloon;
using Spanfolk::Gameplay::BuildObjects::Weight;

namespace {
// Two road planks meeting at (10, 0), away from every anchor.
struct RoadJoint {
  // Members are initialised in the order they are declared, so the world has to come first, then
  // the stage, then the planks placed on it.
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  // A plank spans two units, so this one runs from x 8 to x 10, where the next one starts.
  BuildObject* left = Place(w, *stage, "RoadHorizontal", {8, 0});
  BuildObject* right = Place(w, *stage, "RoadHorizontal", {10, 0});
  Point* point() { return stage->allPoints.Get({10, 0}).get(); }
  // What placement does after the stage removed a road: detach it from the point at its end.
  void Detach(BuildObject* piece) {
    // Looked up before the stage removes the road, so both clean-up steps below work on the point
    // the road was joined to.
    Point* p = point();
    stage->RemoveBuildObject(*piece);
    std::erase_if(p->connectedObject, [&](const engine::Ref<BuildObject>& o) { return o.get() == piece; });
    p->RemoveHinge(*piece);
  }
};

// Counts direct children named "Body"; a stack shows one for each balloon or weight it holds.
int Bodies(const engine::SceneObject& stack) {
  int n = 0;
  for (auto* c : stack.transform().children()) n += c->gameObject().name() == "Body";
  return n;
}
}  // namespace

TEST(PointForces, RoadOnlyPointWeakensLiveAndReleasesItsRoadsWhenAHingeGoes) {
  RoadJoint j;
  Point* p = j.point();
  ASSERT_NE(p, nullptr);
  engine::LogCapture log;
  GoLive(*j.stage);
  EXPECT_EQ(Force(j.left->endJoint), 100);
  EXPECT_EQ(Force(j.right->startJoint), 100);
  // Each plank has one hinge only: heavy, and reported.
  EXPECT_EQ(j.left->rb->mass(), 22);
  EXPECT_EQ(log.Count(" missing joint "), 2u);

  // Calls the break handler directly instead of waiting for physics to snap the joint. The left
  // plank's hinge leaves the list and the right one drops from 100 to 1, so it gives way almost at
  // once.
  p->OnObjectBreakRemoveal(*j.left->endJoint);
  EXPECT_EQ(p->connectedHinge.size(), 1u);
  EXPECT_EQ(Force(j.right->startJoint), 1);
  EXPECT_TRUE(log.Contains("False"));
}

TEST(PointForces, BracedAndAnchoredPiecesKeepTheirStrengths) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  // Chosen to differ from the 1000 a joining piece receives, so the values read after go-live show
  // which rule set each joint.
  stage->roadFixedHingeStrength = 1200;
  BuildObject* r1 = Place(w, *stage, "RoadHorizontal", {0, 0});
  BuildObject* r2 = Place(w, *stage, "RoadHorizontal", {2, 0});
  BuildObject* strut = Place(w, *stage, "ConnectionVertical", {2, 0});
  Point* p = stage->allPoints.Get({2, 0}).get();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->hasRoad && p->hasConnection);
  for (auto& h : p->connectedHinge) EXPECT_EQ(h->breakForce(), 1000);  // set as each piece joined
  GoLive(*stage);
  // Pieces touching an anchor take the stage strength at both ends; the point is braced, so no weakening.
  EXPECT_EQ(Force(r1->startJoint), 1200);
  EXPECT_EQ(Force(r1->endJoint), 1200);
  EXPECT_EQ(Force(strut->startJoint), 1200);
  EXPECT_EQ(Force(strut->endJoint), 1200);
  // Without the strut this point would join roads only, and go-live would cut the joint to 100 as
  // in the test above.
  EXPECT_EQ(Force(r2->startJoint), 1000);
  EXPECT_EQ(r1->rb->mass(), 1);
  EXPECT_EQ(r2->rb->mass(), 22);  // its far end touches nothing
}

TEST(PointStacks, OneBalloonHoldsItsRoadsLevelAtTheSideStrength) {
  RoadJoint j;
  // Unlike the 4000 and 3000 of the balloon's own hinge, so a mix-up between the strengths would
  // show.
  j.stage->balloonSideStrength = 3500;
  auto* balloon = dynamic_cast<Balloon*>(Place(j.w, *j.stage, "Balloon", {10, 0}));
  ASSERT_NE(balloon, nullptr);
  Point* p = j.point();
  EXPECT_EQ(Force(balloon->startJoint), 4000);
  EXPECT_FALSE(balloon->endJoint);
  // A balloon adds 1 to the point's gravityWeight and a weight takes 1 away.
  EXPECT_EQ(p->gravityWeight, 1);
  EXPECT_EQ(balloon->totalBody(), 1);
  EXPECT_EQ(p->uniqueBalloon.get(), balloon);
  GoLive(*j.stage);
  EXPECT_EQ(Force(j.left->endJoint), 3500);
  EXPECT_EQ(Force(j.right->startJoint), 3500);
  EXPECT_EQ(j.left->rb->gravityScale(), 0);
  EXPECT_TRUE(j.left->hasBalloon && j.right->hasBalloon);
  // The balloon's own hinge goes from 4000 while building to 3000 once live; the side strength
  // applies to the roads beside it.
  EXPECT_EQ(Force(balloon->startJoint), 3000);
  EXPECT_EQ(balloon->rb->gravityScale(), 0);
}

TEST(PointStacks, SecondBalloonJoinsTheStackAndTwoLiftTheJointFree) {
  RoadJoint j;
  auto* first = dynamic_cast<Balloon*>(Place(j.w, *j.stage, "Balloon", {10, 0}));
  // The second balloon is merged into the first and its object destroyed. A Ref turns empty when
  // that happens, which a raw pointer could not show.
  engine::Ref<engine::SceneObject> dropped = &Place(j.w, *j.stage, "Balloon", {10, 0})->gameObject();
  Point* p = j.point();
  EXPECT_EQ(j.stage->allBuiltObject.size(), 3u);  // the second balloon is not recorded
  EXPECT_EQ(p->balloonCount, 2);
  EXPECT_EQ(p->gravityWeight, 2);
  EXPECT_EQ(first->totalBody(), 2);
  // Two planks and the first balloon; the merged one adds to the count but not to this list.
  EXPECT_EQ(p->connectedObject.size(), 3u);
  Steps(j.w, 1);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(Bodies(first->gameObject()), 2);

  GoLive(*j.stage);
  EXPECT_EQ(first->rb->mass(), 100);
  EXPECT_EQ(first->rb->gravityScale(), -1.5f);
  // With a net lift of 2 the hinges get a break force of 0, so the joint comes apart, whereas a
  // net lift of 1 held the roads level.
  for (auto& h : p->connectedHinge) EXPECT_EQ(h->breakForce(), 0);
}

TEST(PointStacks, BalloonAndWeightCancelAndTheWeightFalls) {
  RoadJoint j;
  Place(j.w, *j.stage, "Balloon", {10, 0});
  auto* weight = dynamic_cast<Weight*>(Place(j.w, *j.stage, "Weight", {10, 0}));
  Point* p = j.point();
  // 1 for the balloon minus 1 for the weight. A sum of 0 does not hold the joint: the hinges below
  // still get a break force of 0 and the weight falls.
  EXPECT_EQ(p->gravityWeight, 0);
  GoLive(*j.stage);
  EXPECT_EQ(weight->rb->mass(), 100);
  EXPECT_EQ(weight->rb->gravityScale(), 1.5f);
  EXPECT_TRUE(weight->hasBalloon);
  for (auto& h : p->connectedHinge) EXPECT_EQ(h->breakForce(), 0);
}

TEST(PointStacks, TakingWeightsOffShrinksTheStackThenRemovesItAndFinallyThePoint) {
  RoadJoint j;
  auto* weight = dynamic_cast<Weight*>(Place(j.w, *j.stage, "Weight", {10, 0}));
  Place(j.w, *j.stage, "Weight", {10, 0});
  Steps(j.w, 1);
  Point* p = j.point();
  ASSERT_EQ(Bodies(weight->gameObject()), 2);
  EXPECT_EQ(p->weightCount, 2);
  EXPECT_EQ(p->gravityWeight, -2);

  // Removing a stacked weight takes one body off and keeps the object, so the weight pointer stays
  // valid for the next removal.
  j.stage->RemoveBuildObject(*weight);
  Steps(j.w, 1);
  EXPECT_EQ(p->weightCount, 1);
  EXPECT_EQ(weight->totalBody(), 1);
  EXPECT_EQ(Bodies(weight->gameObject()), 1);

  // With the roads gone, the last weight takes the point with it.
  j.Detach(j.left);
  j.Detach(j.right);
  // Taken while both objects are still alive, because the raw pointers must not be used after the
  // step that destroys them.
  engine::Ref<engine::SceneObject> weightObj = &weight->gameObject(), pointObj = &p->gameObject();
  j.stage->RemoveBuildObject(*weight);
  // The point's fields are read before the step below, while its object still exists.
  EXPECT_FALSE(p->hasWeight);
  EXPECT_FALSE(p->hasGravityObject);
  EXPECT_FALSE(j.stage->allPoints.Has({10, 0}));
  EXPECT_TRUE(j.stage->allBuiltObject.empty());
  Steps(j.w, 1);
  EXPECT_FALSE(weightObj);
  EXPECT_FALSE(pointObj);
}

TEST(PointStacks, TwoRemovalsInOneFrameTakeTwoBodies) {
  RoadJoint j;
  auto* weight = dynamic_cast<Weight*>(Place(j.w, *j.stage, "Weight", {10, 0}));
  Place(j.w, *j.stage, "Weight", {10, 0});
  Place(j.w, *j.stage, "Weight", {10, 0});
  Steps(j.w, 1);
  ASSERT_EQ(Bodies(weight->gameObject()), 3);
  j.stage->RemoveBuildObject(*weight);
  j.stage->RemoveBuildObject(*weight);
  // Read before any step: 3 bodies minus 2 removals leaves 1. Each removal has to see the effect
  // of the one before it, or both would pick the same body.
  EXPECT_EQ(Bodies(weight->gameObject()), 1);
  Steps(j.w, 1);
  // The step that finishes the destruction must not take a further body.
  EXPECT_EQ(Bodies(weight->gameObject()), 1);
  EXPECT_EQ(j.point()->weightCount, 1);
}

TEST(PointStacks, TakingTheLastBalloonOffRestoresBuildStrengths) {
  RoadJoint j;
  auto* balloon = dynamic_cast<Balloon*>(Place(j.w, *j.stage, "Balloon", {10, 0}));
  Place(j.w, *j.stage, "Balloon", {10, 0});
  Steps(j.w, 1);
  Point* p = j.point();
  j.stage->RemoveBuildObject(*balloon);
  Steps(j.w, 1);
  EXPECT_EQ(p->balloonCount, 1);
  EXPECT_EQ(Bodies(balloon->gameObject()), 1);
  // Set by hand because this stage never goes live, and go-live is what marks the roads in the
  // tests above. Removing the last balloon has to clear it.
  j.left->hasBalloon = true;
  j.stage->RemoveBuildObject(*balloon);
  EXPECT_FALSE(p->hasBalloon);
  EXPECT_FALSE(j.left->hasBalloon);
  EXPECT_EQ(p->connectedObject.size(), 2u);
  for (auto& h : p->connectedHinge) EXPECT_EQ(h->breakForce(), 1000);
  EXPECT_TRUE(j.stage->allPoints.Has({10, 0}));  // the roads still meet there
}
