// The mini-game's pointing hand: hidden in its first frame, sliding point to point or pulsing on a
// target in a loop, and gone at once when its handler is destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/world.h"
#include "engine/render/sprite_renderer.h"
#include "game/minigame/tutorial_handler.h"
#include "minigame_test_util.h"

namespace {

using namespace minigame_test;
using Spanfolk::MiniGame::TutorialHandler;
using Spanfolk::MiniGame::TutorialType;

class MinigameTutorialTest : public ::testing::Test {
 protected:
  engine::SceneObject* Point(const char* name, glm::vec2 at) {
    engine::SceneObject* p = w.CreateObject(name);
    p->transform().SetPosition(glm::vec3(at, 0));
    return p;
  }
  TutorialHandler* Handler(TutorialType type) {
    auto* h = w.CreateObject("Minigame1")->AddComponent<TutorialHandler>();
    h->type = type;
    h->spr_hand = "Minigame/Sprites/Hand";
    return h;
  }
  engine::SceneObject* Hand() { return w.Find("HandPointing"); }
  glm::vec2 HandAt(TutorialHandler* h) { return glm::vec2(h->handObj->transform().position()); }

  engine::World w{std::make_unique<engine::ManualClock>()};
};

TEST_F(MinigameTutorialTest, TheSlideShowsFromTheSecondFrameAndJumpsBackWhenItArrives) {
  TutorialHandler* h = Handler(TutorialType::POINT_TO_POINT);
  h->pointToPoint.point1 = Point("P1", {0, 0});
  h->pointToPoint.point2 = Point("P2", {5, 0});
  w.Step(kFrame);
  ASSERT_TRUE(h->handObj);
  EXPECT_EQ(h->handObj->name(), "HandPointing");
  EXPECT_FALSE(h->handObj->activeSelf());
  auto* r = h->handObj->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->sprite, "Minigame/Sprites/Hand");
  EXPECT_EQ(r->sortingLayerName, "Character");
  w.Step(kFrame);
  EXPECT_TRUE(h->handObj->activeSelf());
  EXPECT_NEAR(HandAt(h).x, 0, 0.05f);  // at the start, one frame of the slide in
  Seconds(w, 1.25f);
  EXPECT_NEAR(HandAt(h).x, 2.5f, 0.1f) << "linear";
  Seconds(w, 1.2f);
  EXPECT_GT(HandAt(h).x, 4.8f);
  Seconds(w, 0.1f);  // arrived: back at the start for the next slide
  EXPECT_LT(HandAt(h).x, 0.3f);
}

TEST_F(MinigameTutorialTest, ThePulseShrinksToThreeQuartersFourTimesThenRestsASecond) {
  TutorialHandler* h = Handler(TutorialType::TAPPING_TARGET);
  h->tappingTarget.target = Point("Target", {2, 3});
  Steps(w, 2);
  ASSERT_TRUE(h->handObj->activeSelf());
  EXPECT_EQ(HandAt(h), glm::vec2(2, 3));
  auto scaleAt = [&] { return h->handObj->transform().localScale().x; };
  Seconds(w, 0.25f);
  EXPECT_NEAR(scaleAt(), 0.75f, 0.025f);
  Seconds(w, 0.25f);
  EXPECT_NEAR(scaleAt(), 1, 0.025f);
  Seconds(w, 1.25f);  // the fourth pulse's low point
  EXPECT_NEAR(scaleAt(), 0.75f, 0.025f);
  Seconds(w, 0.75f);  // resting
  EXPECT_NEAR(scaleAt(), 1, 1e-4f);
  Seconds(w, 0.5f);
  EXPECT_NEAR(scaleAt(), 1, 1e-4f);
  Seconds(w, 0.75f);  // the next cycle, 3 s after the first
  EXPECT_NEAR(scaleAt(), 0.75f, 0.035f);
}

TEST_F(MinigameTutorialTest, DestroyingTheHandlerMidTweenRemovesTheHandAtOnce) {
  TutorialHandler* h = Handler(TutorialType::POINT_TO_POINT);
  h->pointToPoint.point1 = Point("P1", {0, 0});
  h->pointToPoint.point2 = Point("P2", {5, 0});
  Seconds(w, 1);
  engine::Ref<engine::SceneObject> hand = h->handObj;
  ASSERT_TRUE(hand && hand->activeSelf());
  w.Destroy(h);
  w.Step(kFrame);
  EXPECT_FALSE(hand);
  EXPECT_EQ(Hand(), nullptr);
}

TEST_F(MinigameTutorialTest, EachKindNeedsOnlyItsOwnPoints) {
  // A slide without a tapping target and a pulse without slide points run; missing own points hide the hand.
  TutorialHandler* slide = Handler(TutorialType::POINT_TO_POINT);
  slide->pointToPoint.point1 = Point("P1", {0, 0});
  slide->pointToPoint.point2 = Point("P2", {1, 0});
  TutorialHandler* pulse = Handler(TutorialType::TAPPING_TARGET);
  pulse->tappingTarget.target = Point("T", {3, 0});
  TutorialHandler* broken = Handler(TutorialType::TAPPING_TARGET);
  Steps(w, 3);
  EXPECT_TRUE(slide->handObj->activeSelf());
  EXPECT_TRUE(pulse->handObj->activeSelf());
  EXPECT_FALSE(broken->handObj->activeSelf());
}

}  // namespace
