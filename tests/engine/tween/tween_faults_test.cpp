// Tweens whose target goes away, whose accessors or completion action throw, and long frames.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

struct LateCounter : Behaviour {
  int late = 0;
  void LateUpdate() override { ++late; }
};

class TweenFaultTest : public ::testing::Test {
 protected:
  World world{std::make_unique<ManualClock>()};
  SceneObject* obj = world.CreateObject("Target");
};

TEST_F(TweenFaultTest, TweenIsDeadFromTheMomentItsTargetIsDestroyed) {
  SceneObject* other = world.CreateObject("Other");
  Transform* gone = &other->transform();
  bool completed = false;
  Tween t = tweens::Move(*gone, {5, 0, 0}, 1.0f);
  t->OnComplete([&] { completed = true; });
  world.Step(0.1f);
  ASSERT_TRUE(t->IsActive());
  world.DestroyImmediate(other);
  EXPECT_FALSE(t->IsActive());
  EXPECT_EQ(tweens::Kill(gone), 0) << "an old tween never matches the address again";
  EXPECT_EQ(tweens::Manager().CountFor(gone), 0);
  t->Kill(/*complete=*/true);  // no write reaches the freed transform
  EXPECT_FALSE(completed);
  world.Step(0.1f);
  EXPECT_EQ(tweens::Manager().activeCount(), 0u);
}

// A throwing getter, setter or completion action (of any type) is logged once, that tween is
// killed, the others and the rest of the frame go on.
TEST_F(TweenFaultTest, ThrowingAccessorsOrCompletionKillOnlyThatTween) {
  struct Case {
    const char* name;
    bool throwInGet, throwInSet, throwInComplete;
  };
  const std::vector<Case> cases = {
      {"getter", true, false, false}, {"setter", false, true, false}, {"completion", false, false, true}};
  auto* counter = obj->AddComponent<LateCounter>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    float value = 0;
    Tween bad = tweens::Float(
        *counter,
        [&]() -> float {
          if (c.throwInGet) throw 42;
          return value;
        },
        [&](float v) {
          if (c.throwInSet) throw std::runtime_error("setter broke");
          value = v;
        },
        1.0f, 0.05f);
    bad->OnComplete([&] {
      if (c.throwInComplete) throw std::string("done broke");
    });
    Tween good = tweens::LocalMoveX(obj->transform(), 2.0f, 0.1f);
    int lateBefore = counter->late;
    for (int i = 0; i < 6; ++i) EXPECT_NO_THROW(world.Step(0.02f));
    EXPECT_EQ(counter->late, lateBefore + 6);
    EXPECT_FALSE(bad->IsActive());
    EXPECT_TRUE(good->IsComplete());
    EXPECT_FLOAT_EQ(obj->transform().localPosition().x, 2.0f);
    EXPECT_EQ(log.Count("Exception in a tween"), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(LogType::Error, "'Target'")) << log.Joined();
    obj->transform().SetLocalPosition({0, 0, 0});
  }
}

// A frame longer than one loop completes every loop that fits, as a single run already does.
TEST_F(TweenFaultTest, LongFrameCompletesEveryLoopThatFits) {
  struct Case {
    int loops;
    LoopType type;
    float step;
    bool complete;
    float value;
  };
  const std::vector<Case> cases = {
      {3, LoopType::Restart, 0.3f, true, 1.0f},   // three loops of 0.1 s in one step
      {2, LoopType::Yoyo, 0.25f, true, 0.0f},     // there and back, ends where it began
      {3, LoopType::Yoyo, 0.3f, true, 1.0f},
      {4, LoopType::Restart, 0.25f, false, 0.5f}, // two and a half loops
      {-1, LoopType::Yoyo, 0.15f, false, 0.5f},   // forever: one and a half, on the way back
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.loops) + " loops, step " + std::to_string(c.step));
    float value = 0;
    int completions = 0;
    Tween t = tweens::Float(*obj, [&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.1f);
    t->SetEase(Ease::Linear).SetLoops(c.loops, c.type).OnComplete([&] { ++completions; });
    world.Step(c.step);
    EXPECT_EQ(t->IsComplete(), c.complete);
    EXPECT_EQ(completions, c.complete ? 1 : 0);
    EXPECT_NEAR(value, c.value, 1e-4);
    t->Kill();
  }
}

}  // namespace
