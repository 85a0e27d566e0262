// Stage set-up and the joining of placed pieces to anchors and points.
#include <gtest/gtest.h>

#include "engine/ui/image.h"

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/buildobjects/connection.h"
#include "game/gameplay/buildobjects/portal.h"
#include "game/gameplay/tutorial/tutorial_handler.h"

using namespace bridge_test;
using Spanfolk::Data::ObjectType;

// Truncation goes towards zero: -3.7 becomes -3 and 2.9 becomes 2, where rounding down would give
// -4. Anchors are rounded to the nearest instead, so the same origin gives (-4, 3) for the anchor
// at the stage's own position.
TEST(BridgeStage, CreationSetsTheGridFromTheTruncatedOriginAndRoundsAnchors) {
  engine::World w;
  BridgeController* stage = SpawnStage(w, {-3.7f, 2.9f, 0});
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->grid->startPos, glm::vec2(-3, 2));
  // Despite the names, these hold the far edges in world units: -3 + 6 = 3 and 2 + 3 = 5, the same
  // pair as topRight below.
  EXPECT_EQ(stage->grid->worldWidth, -3 + 6);
  EXPECT_EQ(stage->grid->worldHeight, 2 + 3);
  EXPECT_EQ(stage->gridCord.leftBot, glm::vec2(-3.7f, 2.9f));  // from the grid object itself
  EXPECT_EQ(stage->gridCord.topRight, glm::vec2(3, 5));
  EXPECT_EQ(stage->localHingeTemp.size(), 4u);
  ASSERT_TRUE(stage->pointTemplate);

  // Anchors off the lattice move to their rounded position, halves to even, and are keyed there.
  engine::Transform* holder = stage->grid->transform().Find("Fixed_hinges");
  auto* a = w.CreateObject("A", holder);
  // Both halves go to the even neighbour, 4.5 to 4 and 1.5 to 2, and z is flattened to 0. Rounding
  // halves up would give 5 for x.
  a->transform().SetPosition({4.5f, 1.5f, 0.3f});
  auto* b = w.CreateObject("B", holder);
  b->transform().SetPosition({5.5f, 2.4f, 0});
  // The two anchors were added after the stage was set up, so the map has to be built again to
  // take them in.
  stage->ReFixedHinge();
  // Compared with a tolerance because the world position is worked out through a parent at a
  // fractional offset.
  EXPECT_NEAR(glm::distance(a->transform().position(), glm::vec3(4, 2, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(b->transform().position(), glm::vec3(6, 2, 0)), 0, 1e-5);
  EXPECT_EQ(stage->fixedHinges.Get({4, 2}).get(), a);
  EXPECT_EQ(stage->fixedHinges.Get({6, 2}).get(), b);
  // The authored anchors of the test stage, keyed relative to the world.
  EXPECT_TRUE(stage->fixedHinges.Has({-4, 3}));  // authored at (0, 0) under a stage at (-3.7, 2.9)
  // Four authored anchors plus A and B: building the map again must not leave old entries beside
  // the new ones.
  EXPECT_EQ(stage->fixedHinges.size(), 6u);
}

TEST(BridgeStage, DrawsOneLineSegmentPerCellAndEdgeAndHidesThemLive) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  engine::SceneObject* lines = stage->grid->gridLineHolder.get();
  ASSERT_NE(lines, nullptr);
  // 6 x 3 with a step of 2: 9 cells, each a horizontal and a vertical, plus 3 on top and 3 on the right.
  EXPECT_EQ(lines->transform().childCount(), 24u);
  // The holder is switched off, not destroyed, so the pointer taken above can still be read.
  stage->grid->DisableGrid();
  EXPECT_FALSE(lines->activeSelf());
}

TEST(BridgeStage, RoadOnAnAnchorGetsTheStageStrengthAndNoPoint) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  // Set before the road is placed, and different from the usual 1000, so the joint's strength
  // shows which value was used.
  stage->roadFixedHingeStrength = 1500;
  BuildObject* road = Place(w, *stage, "RoadHorizontal", {0, 0});
  ASSERT_TRUE(road->startJoint);
  EXPECT_FALSE(road->endJoint);
  EXPECT_TRUE(road->hasHinge);
  EXPECT_EQ(road->startJoint->breakForce(), 1500);
  EXPECT_EQ(road->startJoint->connectedBody(), stage->fixedHinges.Get({0, 0})->GetComponent<engine::Rigidbody2D>());
  EXPECT_EQ(road->startJoint->anchor(), glm::vec2(-1, 0));  // the start end in the piece's own frame
  // An anchor serves as the joint's other side by itself, and the road's free end at (2, 0) meets
  // nothing, so no point is needed.
  EXPECT_TRUE(stage->allPoints.empty());

  // A strut on an anchor keeps the plain anchor strength.
  BuildObject* strut = Place(w, *stage, "ConnectionVertical", {4, 0});
  // The strut hangs from (4, 0) to (4, -1), and its lower end is the one that lands on an anchor.
  ASSERT_TRUE(strut->endJoint);
  EXPECT_EQ(strut->endJoint->breakForce(), 1000);
}

TEST(BridgeStage, SecondRoadCreatesAPointHoldingBothEndsAt1000) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  BuildObject* first = Place(w, *stage, "RoadHorizontal", {0, 0});
  BuildObject* second = Place(w, *stage, "RoadHorizontal", {2, 0});
  // The first road ends at (2, 0), where the second starts. The free end at (4, 0) gets no point.
  ASSERT_EQ(stage->allPoints.size(), 1u);
  Point* p = stage->allPoints.Get({2, 0}).get();
  ASSERT_NE(p, nullptr);
  // Being a child of the stage, the point goes along when the stage is copied.
  EXPECT_EQ(p->transform().parent(), &stage->transform());
  EXPECT_EQ(p->key, glm::vec2(2, 0));
  ASSERT_EQ(p->connectedObject.size(), 2u);
  EXPECT_EQ(p->connectedObject[0].get(), second);  // the dropped piece is joined first
  EXPECT_EQ(p->connectedObject[1].get(), first);
  ASSERT_TRUE(first->endJoint && second->startJoint);
  // The roads are not hinged to each other: both ends hang on the point's body, so either joint
  // can break without the other.
  EXPECT_EQ(first->endJoint->connectedBody(), p->rb.get());
  EXPECT_EQ(second->startJoint->connectedBody(), p->rb.get());
  EXPECT_EQ(first->endJoint->breakForce(), 1000);
  EXPECT_EQ(second->startJoint->breakForce(), 1000);
  EXPECT_TRUE(p->hasRoad);
  EXPECT_FALSE(p->hasConnection);
  EXPECT_EQ(stage->allBuiltObject.size(), 2u);
}

TEST(BridgeStage, PieceDroppedExactlyOverAnotherMakesNoHingesToIt) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  // Away from the anchors: a road and a strut hanging from its end.
  Place(w, *stage, "RoadHorizontal", {8, 0});
  BuildObject* s1 = Place(w, *stage, "ConnectionVertical", {10, 0});
  // Counted before the second strut is dropped, so that a hinge added to s1 by the drop would show
  // up.
  size_t s1Hinges = s1->gameObject().GetComponents<engine::HingeJoint2D>().size();
  Point* top = stage->allPoints.Get({10, 0}).get();
  ASSERT_NE(top, nullptr);
  BuildObject* s2 = Place(w, *stage, "ConnectionVertical", {10, 0});
  EXPECT_EQ(s1->gameObject().GetComponents<engine::HingeJoint2D>().size(), s1Hinges);
  // It still joins the road's point at its upper end, but its lower end meets only s1: nothing there.
  EXPECT_TRUE(s2->startJoint);
  EXPECT_FALSE(s2->endJoint);
  EXPECT_FALSE(stage->allPoints.Has({10, -1}));
  // The road, s1 and s2: the doubled strut still counts as a third piece at the shared upper end.
  EXPECT_EQ(top->connectedObject.size(), 3u);
}

TEST(BridgeStage, OffGridPointIsKeyedRoundedAndItsYLogged) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  // The capture must be in place before the pieces, because the message is written while they are
  // being joined.
  engine::LogCapture log;
  BuildObject* a = Place(w, *stage, "RoadHorizontal", {10, 0.5f});
  BuildObject* b = Place(w, *stage, "RoadHorizontal", {12, 0.5f});
  EXPECT_TRUE(log.Contains("0.5"));
  // The half goes to the even neighbour, so y 0.5 is keyed as 0, not 1. The joints below still
  // have to find that point.
  Point* p = stage->allPoints.Get({12, 0}).get();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(a->endJoint->connectedBody(), p->rb.get());
  EXPECT_EQ(b->startJoint->connectedBody(), p->rb.get());
}

TEST(BridgeStage, RemovingARoadDestroysItAndChangeToFixedShowsFixedSprites) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  BuildObject* a = Place(w, *stage, "RoadHorizontal", {0, 0});
  BuildObject* s = Place(w, *stage, "ConnectionVertical", {2, 0});
  stage->ChangeToFixedObject();
  EXPECT_TRUE(a->isFixed());
  EXPECT_EQ(a->bodySprite->sprite, a->fixedSprite);
  // Place returns the base type; the heads and body of a strut are reachable only through the
  // derived one.
  auto* strut = dynamic_cast<Spanfolk::Gameplay::BuildObjects::Connection*>(s);
  ASSERT_NE(strut, nullptr);
  EXPECT_EQ(strut->head1->sprite, strut->fixedhead);
  EXPECT_EQ(strut->body->sprite, strut->fixedBody);

  // The reference turns false once the object is gone, where the raw pointer a would dangle and
  // must not be used after the step.
  engine::Ref<engine::SceneObject> obj = &a->gameObject();
  stage->RemoveBuildObject(*a);
  // The list drops the piece at once, while the object itself is checked after a step.
  EXPECT_EQ(stage->allBuiltObject.size(), 1u);
  Steps(w, 1);
  EXPECT_FALSE(obj);
}

TEST(BridgeStage, PortalEndsOnAnchorsAreMarkedAfterATenthOfASecond) {
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Stage/TestStage");
  // Two portals: one with both gates on anchors, one with a gate in mid-air (logged, skipped).
  auto* holder = w.CreateObject("Holder");
  // An inactive parent keeps the stage from waking on Instantiate, which leaves time to add the
  // portals before its set-up runs.
  holder->SetActive(false);
  engine::SceneObject* stageObj = w.Instantiate(*tpl, &holder->transform());
  auto* stage = stageObj->GetComponent<BridgeController>();
  // Hangs a portal under the sleeping stage and enters it in the stage's list by hand. The gate
  // positions are in world space, and the sprite names need not be real pictures, as the test
  // compares only the names.
  auto makePortal = [&](const char* name, glm::vec2 in, glm::vec2 out) {
    auto* obj = w.CreateObject(name, &stageObj->transform());
    auto* portal = obj->AddComponent<Spanfolk::Gameplay::BuildObjects::Portal>();
    portal->portalIn = w.CreateObject("In", &obj->transform());
    portal->portalIn->transform().SetPosition({in, 0});
    portal->portalOut = w.CreateObject("Out", &obj->transform());
    portal->portalOut->transform().SetPosition({out, 0});
    portal->sprRenderGateIn = portal->portalIn->AddComponent<engine::SpriteRenderer>();
    portal->spr_gateLock = "Portal/Portal_lock";
    portal->spr_gateOpenIn = "Portal/Portal_in";
    portal->spr_PortalLockPoint = "LockPoint";
    portal->spr_PortalOpenPoint = "OpenPoint";
    stage->portals.emplace_back(portal);
    return portal;
  };
  // The in gate rounds from (2.2, -0.9) to (2, -1), which is an anchor, so a gate need not sit
  // exactly on one.
  auto* good = makePortal("Good", {2.2f, -0.9f}, {4, -1});
  makePortal("Bad", {0, 0}, {3, 3});
  engine::LogCapture log;
  stageObj->transform().SetParent(nullptr);  // wakes the stage
  // Nothing is marked on waking; that waits for the delay, which the six steps below outlast.
  EXPECT_TRUE(stage->portalPointsRenderer.empty());
  Steps(w, 6);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Bad"));
  // Both entries belong to Good. Bad has its in gate on an anchor, yet adds none, so one loose
  // gate rules out the whole portal.
  ASSERT_EQ(stage->portalPointsRenderer.size(), 2u);
  engine::SceneObject* anchor = stage->fixedHinges.Get({2, -1}).get();
  EXPECT_EQ(anchor->GetComponent<engine::SpriteRenderer>()->sprite, "LockPoint");
  EXPECT_EQ(anchor->transform().localScale(), glm::vec3(2, 2, 0));
  EXPECT_EQ(stage->spr_portalOpen, "OpenPoint");

  // The flag means locked: false shows the open pictures on anchor and gate, true the locked ones.
  stage->CheckPortalPoint(false);
  EXPECT_EQ(anchor->GetComponent<engine::SpriteRenderer>()->sprite, "OpenPoint");
  EXPECT_EQ(good->sprRenderGateIn->sprite, "Portal/Portal_in");
  stage->CheckPortalPoint(true);
  EXPECT_EQ(good->sprRenderGateIn->sprite, "Portal/Portal_lock");
}

TEST(BridgeStage, ADeactivatedCopyNeverMarksItsPortals) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  auto* portal = stage->gameObject().AddComponent<Spanfolk::Gameplay::BuildObjects::Portal>();
  portal->portalIn = stage->fixedHinges.Get({2, -1});
  portal->portalOut = stage->fixedHinges.Get({4, -1});
  stage->portals.emplace_back(portal);
  // Copied before any step, while the original's marking is still pending, and switched off before
  // its own could run.
  engine::SceneObject* cache = w.Instantiate(stage->gameObject());
  cache->SetActive(false);
  Steps(w, 10);
  // The original's two marks prove that the wait was long enough; without them the copy's empty
  // list would say nothing.
  EXPECT_EQ(stage->portalPointsRenderer.size(), 2u);
  EXPECT_TRUE(cache->GetComponent<BridgeController>()->portalPointsRenderer.empty());
}

namespace {
// Replaces the tutorial's start with a counter, so the test sees that the stage made the call
// without running a real tutorial.
class CountingTutorial : public Spanfolk::Gameplay::TutorialHandler::TutorialHandler {
 public:
  int starts = 0;
  void OnStart() override { ++starts; }
};
}  // namespace

TEST(BridgeStage, StartsAndRemovesItsTutorialWhenItHasOne) {
  engine::World w;
  BridgeController* plain = SpawnStage(w);
  // With no tutorial on the stage, both calls must pass without effect.
  plain->OnStart();
  plain->DestroyTutorial();
  EXPECT_FALSE(plain->tutorialHandler);

  BridgeController* stage = SpawnStage(w, {20, 0, 0});
  auto* tutorial = stage->gameObject().AddComponent<CountingTutorial>();
  auto* hand = w.CreateObject("Hand")->AddComponent<engine::Image>();
  // The hand sits on an object of its own outside the stage, so it goes away only if the stage
  // removes it along with the tutorial.
  tutorial->img_hand = hand;
  stage->OnStart();
  EXPECT_EQ(tutorial->starts, 1);
  // Taken before the removal, because these references can be asked afterwards whether their
  // targets still exist.
  engine::Ref<engine::Behaviour> t(tutorial), h(hand);
  stage->DestroyTutorial();
  Steps(w, 1);
  EXPECT_FALSE(t);
  EXPECT_FALSE(h);
}

TEST(BridgeStage, ACopyOfAStageRebuildsItsMapsOnItsOwnPiecesAndPoints) {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  Place(w, *stage, "RoadHorizontal", {0, 0});
  Place(w, *stage, "RoadHorizontal", {2, 0});
  engine::SceneObject* copyObj = w.Instantiate(stage->gameObject(), glm::vec3(0), glm::vec3(0));
  auto* copy = copyObj->GetComponent<BridgeController>();
  ASSERT_EQ(copy->allBuiltObject.size(), 2u);
  ASSERT_EQ(copy->allPoints.size(), 1u);
  Point* p = copy->allPoints.Get({2, 0}).get();
  ASSERT_NE(p, nullptr);
  // The same key in both maps must lead to different points; a shared one would tie the copy's
  // roads to the original.
  EXPECT_NE(p, stage->allPoints.Get({2, 0}).get());
  EXPECT_TRUE(p->transform().IsChildOf(copyObj->transform()));
  BuildObject* road = copy->allBuiltObject[0].get();
  EXPECT_TRUE(road->transform().IsChildOf(copyObj->transform()));
  EXPECT_EQ(road->startPoint, glm::vec2(0, 0));
  EXPECT_EQ(road->endJoint->connectedBody(), p->rb.get());
  // The anchor is looked up in the copy's own map, so a joint still tied to the original's anchor
  // fails here.
  EXPECT_EQ(road->startJoint->connectedBody(), copy->fixedHinges.Get({0, 0})->GetComponent<engine::Rigidbody2D>());
  // Index 1, because the piece dropped last is joined first: the second road holds index 0, and
  // the copy keeps that order.
  EXPECT_EQ(p->connectedObject[1].get(), road);
}
