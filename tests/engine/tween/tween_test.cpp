/*
 * Starts tweens on a transform or a plain float, steps a world by hand and compares the target
 * with the expected value. The fixture supplies the world and one object to animate. Where a test
 * tweens the same property again, it first lets the earlier tween finish or kills it, since two
 * live ones would both write the value.
 */
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  World world{std::make_unique<ManualClock>()};
  SceneObject* obj = world.CreateObject("Target");
  // Has no slack for float error, so it may take one step more than expected; tests leave a margin
  // around end times.
  void Run(float seconds, float dt = 1.0f / 60) {
    for (float t = 0; t < seconds; t += dt) world.Step(dt);
  }
};

TEST_F(TweenTest, EveryEaseEndsExactlyOnTheTarget) {
  // Walks the enum by number, so InOutBounce must remain its last entry or later eases go
  // unchecked.
  for (int e = 0; e <= static_cast<int>(Ease::InOutBounce); ++e) {
    Ease ease = static_cast<Ease>(e);
    EXPECT_EQ(Evaluate(ease, 0), 0) << EaseName(ease);
    EXPECT_EQ(Evaluate(ease, 1), 1) << EaseName(ease);
    EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
    obj->transform().SetPosition({0.1f, 0.2f, 0});
    tweens::Move(obj->transform(), {3.3f, -7.7f, 0}, 0.37f)->SetEase(ease);
    Run(0.5f);
    // Exact equality on purpose. 0.37 s is 22.2 frames, so the last step overshoots and must still
    // land on the target itself.
    EXPECT_EQ(obj->transform().position(), glm::vec3(3.3f, -7.7f, 0)) << EaseName(ease);
  }
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndUnknownNamesFallBack) {
  auto t = tweens::LocalMoveX(obj->transform(), 1, 1);
  EXPECT_EQ(t->ease, Ease::OutQuad);
  LogCapture log;
  EXPECT_EQ(EaseFromName("Wobbly"), Ease::OutQuad);
  EXPECT_TRUE(log.Contains(LogType::Warning, "Wobbly"));
  EXPECT_EQ(EaseFromName("InQuint"), Ease::InQuint);
}

TEST_F(TweenTest, CompletionRunsAfterTheEndValueAndKillLeavesTheTargetInPlace) {
  float seenAtCompletion = -1;
  tweens::Scale(obj->transform(), 2.0f, 0.5f)->SetEase(Ease::Linear).OnComplete([&] {
    seenAtCompletion = obj->transform().localScale().x;
  });
  Run(0.25f);
  // Halfway through a linear run from 1 to 2 is about 1.5; the bounds forgive a stray frame.
  float mid = obj->transform().localScale().x;
  EXPECT_GT(mid, 1.2f);
  EXPECT_LT(mid, 1.8f);
  EXPECT_EQ(tweens::Kill(&obj->transform()), 1);
  Run(1.0f);
  EXPECT_EQ(obj->transform().localScale().x, mid);
  // Still the starting marker: killing by target does not run the completion action.
  EXPECT_EQ(seenAtCompletion, -1);

  tweens::Scale(obj->transform(), 3.0f, 0.5f)->OnComplete([&] { seenAtCompletion = obj->transform().localScale().x; });
  Run(0.6f);
  EXPECT_EQ(seenAtCompletion, 3.0f);
}

TEST_F(TweenTest, ScaledTimeStopsAtTimeScaleZeroRealTimeRuns) {
  float value = 0;
  auto* owner = obj->AddComponent<Behaviour>();
  tweens::Float(*owner, [&] { return value; }, [&](float v) { value = v; }, 10, 0.5f);
  auto real = tweens::LocalMoveY(obj->transform(), 4, 0.5f);
  // Switches this tween to real time, so the zero time scale below does not hold it.
  real->SetUpdate(true);
  Time::SetTimeScale(0);
  Run(1.0f);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(obj->transform().localPosition().y, 4);
  Time::SetTimeScale(1);
  Run(0.6f);
  EXPECT_EQ(value, 10);
}

TEST_F(TweenTest, DelayPathLoopsAndDestroyedTargets) {
  obj->transform().SetPosition({0, 0, 0});
  auto path = tweens::Path(obj->transform(), {{1, 0, 0}, {1, 1, 0}}, 1.0f);
  path->SetDelay(0.5f);
  Run(0.45f);
  EXPECT_EQ(obj->transform().position(), glm::vec3(0));
  Run(0.55f);  // half way along the 2-unit path: the corner
  EXPECT_NEAR(obj->transform().position().x, 1, 0.05f);
  EXPECT_NEAR(obj->transform().position().y, 0, 0.05f);
  Run(0.6f);
  EXPECT_EQ(obj->transform().position(), glm::vec3(1, 1, 0));

  auto yoyo = tweens::LocalMoveX(obj->transform(), 5, 0.2f);
  yoyo->SetLoops(2, LoopType::Yoyo);
  Run(0.5f);
  // Out and back take 0.2 s each, so 0.5 s covers both; 1 is the x where the path ended.
  EXPECT_EQ(obj->transform().localPosition().x, 1);  // back at the start

  auto* doomed = world.CreateObject("Doomed");
  auto t = tweens::MoveX(doomed->transform(), 9, 1);
  world.Destroy(doomed);
  Run(0.2f);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(world.GetSystem<TweenManager>().activeCount(), 0u);
}

}  // namespace
