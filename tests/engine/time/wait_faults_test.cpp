// Timed waits and delays count whole fixed steps: float frame times that add up to just short of the
// target still end the wait on the frame that reaches it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/ultils/action_helper.h"

using namespace engine;
using Spanfolk::Ultils::ActionHelper;

namespace {

struct Runner : Behaviour {};

enum class Kind { GameWait, RealWait, DelayedAction, DelayedRealAction, DelayedDestroy };

Sequence WaitThen(Kind kind, float seconds, bool& done) {
  if (kind == Kind::RealWait) co_await WaitRealtime(seconds);
  else co_await Wait(seconds);
  done = true;
}

TEST(WaitFaultTest, DelayOfNFixedStepsTakesNFrames) {
  struct Case {
    Kind kind;
    float seconds;
    int frames;
  };
  const std::vector<Case> cases = {
      {Kind::GameWait, 0.1f, 5},         {Kind::GameWait, 1.4f, 70},         {Kind::GameWait, 3.0f, 150},
      {Kind::GameWait, 0.8f, 40},        {Kind::RealWait, 0.1f, 5},          {Kind::RealWait, 3.0f, 150},
      {Kind::DelayedAction, 0.1f, 5},    {Kind::DelayedAction, 1.4f, 70},    {Kind::DelayedRealAction, 0.8f, 40},
      {Kind::DelayedDestroy, 0.1f, 5},   {Kind::DelayedDestroy, 3.0f, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.kind)) + ", " + std::to_string(c.seconds) + " s");
    World world{std::make_unique<ManualClock>()};
    // Start from a time that is not a round number, as in play.
    for (int i = 0; i < 37; ++i) world.Step(0.02f);
    auto* runner = world.CreateObject("Runner")->AddComponent<Runner>();
    SceneObject* doomed = world.CreateObject("Doomed");
    bool done = false;
    switch (c.kind) {
      case Kind::GameWait:
      case Kind::RealWait: runner->StartSequence(WaitThen(c.kind, c.seconds, done)); break;
      case Kind::DelayedAction:
      case Kind::DelayedRealAction:
        runner->StartSequence(
            ActionHelper::StartAction([&] { done = true; }, c.seconds, c.kind == Kind::DelayedRealAction));
        break;
      case Kind::DelayedDestroy: world.Destroy(doomed, c.seconds); break;
    }
    auto finished = [&] { return c.kind == Kind::DelayedDestroy ? world.Find("Doomed") == nullptr : done; };
    int frames = 0;
    while (!finished() && frames < c.frames + 5) {
      world.Step(0.02f);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames);
  }
}

}  // namespace
