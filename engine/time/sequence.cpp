/*
 * Suspends a sequence at its waits and passes control on when it ends. A wait function packs a
 * condition into a WaitAwaiter; co_await then stores that condition, with the coroutine handle, in
 * the shared SequenceState, which the World's scheduler uses to decide on resumption. A child that
 * ends hands control straight to the coroutine awaiting it, unless an exception has marked their
 * common state as failed.
 */
#include "engine/time/sequence.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  auto& p = h.promise();
  // A parent shares its child's state, so after a failure it is not resumed: the no-op handle
  // returns control to whoever resumed the sequence.
  if (p.continuation && !(p.state && p.state->failed)) return p.continuation;
  return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
  std::string what = "an exception of unknown type";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  // The owner is a raw pointer, so its life token is checked before the name is read.
  std::string owner = state && state->ownerToken && state->ownerToken->alive && state->owner
                          ? " of '" + state->owner->name() + "'"
                          : std::string();
  LogError("Exception in a sequence" + owner + ": " + what);
  if (state) {
    state->failed = true;
    state->finished = true;
  }
}

void WaitAwaiter::await_suspend(std::coroutine_handle<Sequence::promise_type> h) {
  SequenceState* s = h.promise().state;
  const TimeState& t = s->world->time();
  WaitCondition c = std::move(condition);
  // Relative times become absolute at suspension: Wait(0.5f) reached at game time 12.25 gets
  // target 12.75.
  c.frame = t.frameCount;
  switch (c.kind) {
    case WaitCondition::Kind::Seconds: c.target += t.time; break;
    case WaitCondition::Kind::Realtime: c.target += t.unscaledTime; break;
    case WaitCondition::Kind::FixedStep: c.target = t.fixedTime; break;
    default: break;
  }
  s->wait = std::move(c);
  s->current = h;
}

static WaitAwaiter Make(WaitCondition::Kind kind, double target = 0, std::function<bool()> pred = {}) {
  WaitAwaiter a;
  a.condition.kind = kind;
  a.condition.target = target;
  a.condition.predicate = std::move(pred);
  return a;
}

WaitAwaiter Wait(float seconds) { return Make(WaitCondition::Kind::Seconds, seconds); }
WaitAwaiter WaitRealtime(float seconds) { return Make(WaitCondition::Kind::Realtime, seconds); }
WaitAwaiter NextFrame() { return Make(WaitCondition::Kind::NextFrame); }
WaitAwaiter EndOfFrame() { return Make(WaitCondition::Kind::EndOfFrame); }
WaitAwaiter WaitFixedStep() { return Make(WaitCondition::Kind::FixedStep); }
WaitAwaiter WaitUntil(std::function<bool()> predicate) {
  return Make(WaitCondition::Kind::Until, 0, std::move(predicate));
}
WaitAwaiter WaitWhile(std::function<bool()> predicate) {
  return Make(WaitCondition::Kind::Until, 0, [p = std::move(predicate)] { return !p(); });
}
// The captured handle is weak and keeps nothing alive; an empty or expired one reads as done, so
// the condition holds at its first check.
WaitAwaiter WaitFor(SequenceHandle handle) {
  return Make(WaitCondition::Kind::Until, 0, [handle] { return handle.done(); });
}

}  // namespace engine
