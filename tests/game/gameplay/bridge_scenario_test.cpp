// Live bridges on the real templates under Box2D: what holds, what breaks, and that a break loses the
// stage once.
#include <gtest/gtest.h>

#include "bridge_test_util.h"

using namespace bridge_test;

namespace {
// A road of three planks laid end to end from x 0 to 6, with struts under the inner joints at x 2
// and 4 when braced, already live once constructed. The world is declared first because the stage
// and controller initializers use it.
struct Span {
  engine::World w;
  BridgeController* stage = SpawnStage(w);
  CountingController* gc = PublishController(w, stage);
  std::vector<BuildObject*> roads, struts;

  explicit Span(bool braced) {
    for (float x : {0.0f, 2.0f, 4.0f}) roads.push_back(Place(w, *stage, "RoadHorizontal", {x, 0}));
    if (braced)
      for (float x : {2.0f, 4.0f}) struts.push_back(Place(w, *stage, "ConnectionVertical", {x, 0}));
    GoLive(*stage);
  }
  // A stand-in for the hero: 40 units of mass resting on the middle plank.
  void Load() {
    // Call this after construction, so the load meets a live bridge. At y 0.45 the circle of
    // radius 0.35 just touches the road top at y 0.1.
    auto* hero = w.CreateObject("Hero");
    hero->SetTag("Player");
    hero->SetLayer(11);
    hero->transform().SetPosition({3, 0.45f, 0});
    auto* rb = hero->AddComponent<engine::Rigidbody2D>();
    rb->SetMass(40);
    rb->SetFreezeRotation(true);
    hero->AddComponent<engine::CircleCollider2D>()->SetRadius(0.35f);
  }
  int liveHinges() const {
    int n = 0;
    for (auto& p : stage->allBuiltObject) n += static_cast<int>(p->gameObject().GetComponents<engine::HingeJoint2D>().size());
    return n;
  }
};
}  // namespace

TEST(LiveBridge, LoadedBareSpanOfPlanksFallsAndLosesTheStageOnce) {
  Span s(false);
  s.Load();
  int before = s.liveHinges();
  // Three planks with a hinge at each end.
  EXPECT_EQ(before, 6);
  Steps(s.w, 50);
  EXPECT_TRUE(s.gc->bridgeBreak());
  EXPECT_EQ(s.gc->breaks, 1);
  EXPECT_LE(s.liveHinges(), before - 2);  // more than one hinge went
}

TEST(LiveBridge, SpanBracedUnderEveryJointCarriesTheLoad) {
  Span s(true);
  s.Load();
  Steps(s.w, 150);
  EXPECT_FALSE(s.gc->bridgeBreak());
  // All five pieces, three planks and two struts, keep both hinges.
  EXPECT_EQ(s.liveHinges(), 10);
  for (BuildObject* r : s.roads) EXPECT_NEAR(r->transform().position().y, 0, 0.05f);
  for (BuildObject* v : s.struts) EXPECT_NEAR(v->rb->rotation(), 90, 1);
}

TEST(LiveBridge, StrutLosingItsTopHingeLetsTheRoadsThereGo) {
  Span s(true);
  Steps(s.w, 5);
  BuildObject* strut = s.struts[0];
  Point* top = s.stage->allPoints.Get({2, 0}).get();
  // So small a limit that the load already on the hinge breaks it in the next step.
  strut->startJoint->SetBreakForce(1e-3f);
  Steps(s.w, 1);
  EXPECT_FALSE(strut->startJoint);
  EXPECT_EQ(Force(strut->endJoint), 10);
  EXPECT_FALSE(top->hasConnection);
  EXPECT_EQ(Force(s.roads[0]->endJoint), 1);
  EXPECT_EQ(Force(s.roads[1]->startJoint), 1);
  // The strut's own break does not count as a loss. It only weakens the road hinges at that point
  // to 1, and those give way in the steps that follow.
  EXPECT_EQ(s.gc->breaks, 0);
  Steps(s.w, 10);
  EXPECT_EQ(s.gc->breaks, 1);
}
