// The guide hand over the start button: rings fired every 0.4 s in turn, and the hand's pulse going
// on while the game is paused.
#include <gtest/gtest.h>

#include "game/gameplay/tutorial/hand_guide_effect.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::TutorialHandler::HandAnim;
using Spanfolk::Gameplay::TutorialHandler::HandGuideEffect;

class HandGuide : public GameplayUiTest {};

TEST_F(HandGuide, RingsFireInTurnEveryFourTenthsAndStopClearsThem) {
  Load(3);  // not level 1: the effect is started here by hand
  auto* hand = GameplayController::Instance->obj_btnGo->GetComponentInChildren<HandGuideEffect>(true);
  ASSERT_NE(hand, nullptr);
  ASSERT_EQ(hand->img_rings.size(), 3u);
  EXPECT_FALSE(hand->img_hand->gameObject().activeSelf());
  hand->StartEffect();
  EXPECT_TRUE(hand->img_hand->gameObject().activeSelf());
  auto scale = [&](int k) { return hand->img_rings[static_cast<size_t>(k)]->transform().localScale().x; };
  auto alpha = [&](int k) { return hand->img_rings[static_cast<size_t>(k)]->color().a; };
  EXPECT_TRUE(hand->img_rings[0]->gameObject().activeSelf());
  EXPECT_FALSE(hand->img_rings[1]->gameObject().activeSelf());
  Frames(FramesFor(1.0f));
  // 1 s in: ring 0 (fired at 0) has finished, ring 1 (0.4 s) is three quarters out, ring 2 (0.8 s) just began.
  EXPECT_FLOAT_EQ(scale(0), HandGuideEffect::kRingEnd);
  EXPECT_FLOAT_EQ(alpha(0), 0);
  EXPECT_GT(scale(1), scale(2));
  EXPECT_GT(alpha(2), alpha(1));
  EXPECT_GT(alpha(1), 0);
  Frames(FramesFor(0.2f));  // 1.2 s: ring 0 fires again
  EXPECT_GT(alpha(0), 0.9f);  // fired again, opaque at first
  EXPECT_NEAR(scale(0), HandGuideEffect::kRingStart, 0.05f);

  hand->StopEffect();
  for (auto& ring : hand->img_rings) {
    EXPECT_FALSE(ring->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(ring->transform().localScale().x, HandGuideEffect::kRingStart);
  }
  EXPECT_FALSE(hand->img_hand->gameObject().activeSelf());
  EXPECT_FALSE(hand->holderRings->activeSelf());
}

TEST_F(HandGuide, ThePulseGoesOnWhileTheGameIsPaused) {
  Load(3);
  auto* hand = GameplayController::Instance->obj_btnGo->GetComponentInChildren<HandGuideEffect>(true);
  hand->StartEffect();
  auto* pulse = hand->img_hand->GetComponent<HandAnim>();
  ASSERT_NE(pulse, nullptr);
  engine::Time::SetTimeScale(0);
  float lo = 1, hi = 0;
  for (int i = 0; i < FramesFor(1.0f); ++i) {
    player.Frame();
    lo = std::min(lo, hand->img_hand->transform().localScale().x);
    hi = std::max(hi, hand->img_hand->transform().localScale().x);
  }
  engine::Time::SetTimeScale(1);
  EXPECT_NEAR(lo, HandAnim::kSmall, 0.03f);
  EXPECT_NEAR(hi, 1.0f, 0.03f);
}

}  // namespace
}  // namespace gameplay_ui
