/*
 * Steps a world by hand to check when coroutine sequences resume, what ends them early and how a
 * failure stays within one of them. The fixture gives each test a fresh world and a runner that
 * hosts sequences; a test starts one, steps time, then reads what it wrote to local variables.
 * Those locals are held by reference, so they must outlive every step that can resume the
 * sequence. The last test covers event subscriptions and needs no world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ultils/action_helper.h"

using namespace engine;
using Spanfolk::Ultils::ActionHelper;

namespace {

struct Runner : Behaviour {};

class SequenceTest : public ::testing::Test {
 protected:
  // Must stay declared before runner, whose initialiser uses it. The manual clock leaves time to
  // the dt passed to Step.
  World world{std::make_unique<ManualClock>()};
  Runner* runner = world.CreateObject("Runner")->AddComponent<Runner>();
  // The small slack absorbs float error in the sum: Run(0.1f) takes five steps of 0.02 s even if
  // five additions land just short of 0.1.
  void Run(float seconds, float dt = 0.02f) {
    for (float t = 0; t < seconds - 1e-6f; t += dt) world.Step(dt);
  }
};

TEST_F(SequenceTest, DelayedActionInGameTimeStopsAtTimeScaleZeroRealTimeDoesNot) {
  // The last argument picks the clock: false waits in game time, true in real time.
  int game = 0, real = 0;
  runner->StartSequence(ActionHelper::StartAction([&] { ++game; }, 1.0f, false));
  runner->StartSequence(ActionHelper::StartAction([&] { ++real; }, 1.0f, true));
  Time::SetTimeScale(0);
  Run(1.5f);
  EXPECT_EQ(game, 0);
  EXPECT_EQ(real, 1);
  Time::SetTimeScale(1);
  // The frozen 1.5 s counted for nothing, so the full second is still to wait: 0.9 s falls short
  // and 1.1 s passes it.
  Run(0.9f);
  EXPECT_EQ(game, 0);
  Run(0.2f);
  EXPECT_EQ(game, 1);
  Run(2.0f);
  EXPECT_EQ(game, 1);  // once only
  EXPECT_EQ(real, 1);
}

TEST_F(SequenceTest, TimeScaleStretchesGameTimeWaits) {
  bool fired = false;
  runner->StartSequence(ActionHelper::StartAction([&] { fired = true; }, 1.0f));
  Time::SetTimeScale(0.5f);
  // At half speed 1.9 s is 0.95 s of game time, just short of the wait; 0.2 s more makes 1.05 s.
  Run(1.9f);
  EXPECT_FALSE(fired);
  Run(0.2f);
  EXPECT_TRUE(fired);
}

// Logs the frame number at each resumption, so the log shows both the order of the phases and the
// frame each fell in.
Sequence Steps(std::vector<std::string>& log, World& w) {
  log.push_back("begin@" + std::to_string(w.time().frameCount));
  co_await NextFrame();
  log.push_back("frame@" + std::to_string(w.time().frameCount));
  co_await EndOfFrame();
  log.push_back("end@" + std::to_string(w.time().frameCount));
  co_await WaitFixedStep();
  log.push_back("fixed@" + std::to_string(w.time().frameCount));
}

TEST_F(SequenceTest, RunsSynchronouslyToTheFirstWaitThenByPhase) {
  std::vector<std::string> log;
  runner->StartSequence(Steps(log, world));
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0"}));
  world.Step(0.01f);  // frame 1: resumes after the per-frame calls, then at its end
  EXPECT_EQ(log, (std::vector<std::string>{"begin@0", "frame@1", "end@1"}));
  world.Step(0.01f);  // frame 2 has the first fixed step (0.02 s accumulated)
  EXPECT_EQ(log.back(), "fixed@2");
}

Sequence Child(std::vector<int>& out) {
  out.push_back(1);
  co_await Wait(0.1f);
  out.push_back(2);
}

Sequence Parent(std::vector<int>& out) {
  out.push_back(0);
  co_await Child(out);
  out.push_back(3);
  co_await Child(out);
  out.push_back(4);
}

TEST_F(SequenceTest, AwaitingAChildSequenceRunsItInline) {
  std::vector<int> out;
  auto h = runner->StartSequence(Parent(out));
  // Starting the parent runs straight on into the child, up to the child's own wait.
  EXPECT_EQ(out, (std::vector<int>{0, 1}));
  Run(0.5f);
  EXPECT_EQ(out, (std::vector<int>{0, 1, 2, 3, 1, 2, 4}));
  EXPECT_TRUE(h.done());
}

// Has no end of its own, so it stops only when something outside ends it.
Sequence Forever(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame();
  }
}

TEST_F(SequenceTest, DeactivatingTheOwnerEndsItsSequencesDisablingTheBehaviourDoesNot) {
  int ticks = 0;
  auto h = runner->StartSequence(Forever(ticks));
  Run(0.1f);
  int seen = ticks;
  runner->SetEnabled(false);
  Run(0.1f);
  EXPECT_GT(ticks, seen);
  runner->SetEnabled(true);
  runner->gameObject().SetActive(false);
  // Ended at once, without waiting for a step; switching the object on again below does not revive
  // it.
  EXPECT_TRUE(h.done());
  seen = ticks;
  runner->gameObject().SetActive(true);
  Run(0.1f);
  EXPECT_EQ(ticks, seen);
}

TEST_F(SequenceTest, DestroyedOwnerNeverRunsTheAction) {
  bool fired = false;
  runner->StartSequence(ActionHelper::StartAction([&] { fired = true; }, 0.5f));
  world.Destroy(&runner->gameObject());
  Run(1.0f);
  EXPECT_FALSE(fired);
  // The sequence is gone from the world, not just left waiting with its action unrun.
  EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(SequenceTest, StartingOnAnInactiveObjectLogsAndDoesNothing) {
  LogCapture log;
  runner->gameObject().SetActive(false);
  bool fired = false;
  auto h = runner->StartSequence(ActionHelper::StartAction([&] { fired = true; }, 0));
  // A refused start still returns a handle, and it already reads as done.
  EXPECT_TRUE(h.done());
  EXPECT_TRUE(log.Contains(LogType::Warning, "inactive"));
}

// Stops itself while running: control still returns from StopAllSequences, but the second wait
// never resumes, so after stays 0.
Sequence SelfStopping(Runner& r, int& after) {
  co_await NextFrame();
  r.StopAllSequences();
  co_await NextFrame();
  ++after;
}

// Waits a frame first, so the exception is raised inside world.Step and not in StartSequence.
Sequence Throwing() {
  co_await NextFrame();
  throw std::runtime_error("bad sequence");
}

TEST_F(SequenceTest, StopsFromInsideAndExceptionsEndOnlyThatSequence) {
  LogCapture log;
  int after = 0, ticks = 0;
  auto* other = world.CreateObject("Other")->AddComponent<Runner>();
  runner->StartSequence(SelfStopping(*runner, after));
  other->StartSequence(Throwing());
  Run(0.1f);
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(log.Contains(LogType::Error, "bad sequence"));
  // Stopping everything does not bar the runner from starting sequences later.
  runner->StartSequence(Forever(ticks));
  Run(0.1f);
  EXPECT_GT(ticks, 1);
}

TEST_F(SequenceTest, WaitUntilAndWaitFor) {
  bool flag = false;
  int step = 0;
  // State comes in as parameters, not captures: a coroutine keeps its parameters, while captures
  // live in the lambda object.
  auto waiter = [](bool& f, int& s) -> Sequence {
    co_await WaitUntil([&f] { return f; });
    s = 1;
  };
  auto h = runner->StartSequence(waiter(flag, step));
  auto outer = [](SequenceHandle inner, int& s) -> Sequence {
    co_await WaitFor(inner);
    s = 2;
  };
  runner->StartSequence(outer(h, step));
  Run(0.2f);
  EXPECT_EQ(step, 0);
  flag = true;
  // The waiter sets 1 and the outer sequence then sets 2, so a final 2 shows the order.
  Run(0.1f);
  EXPECT_EQ(step, 2);
}

TEST(EventTest, RaisingWithoutSubscribersIsSafeAndOwnersUnsubscribe) {
  Event<> onStart;
  onStart.Raise();
  int a = 0, b = 0;
  // Only the addresses matter, as keys for subscribing and unsubscribing; the values are never
  // read.
  int ownerA, ownerB;
  onStart.Subscribe(&ownerA, [&] {
    ++a;
    onStart.Unsubscribe(&ownerB);  // removed during a raise: skipped
  });
  onStart.Subscribe(&ownerB, [&] { ++b; });
  onStart.Raise();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  onStart.Unsubscribe(&ownerA);
  onStart.Raise();
  EXPECT_EQ(a, 1);
}

}  // namespace
