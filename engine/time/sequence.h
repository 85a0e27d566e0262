#pragma once
// Timed sequences: C++20 coroutines run by the World on behalf of an owning behaviour.
//
//   engine::Sequence Blink() { co_await engine::Wait(0.5f); ... }
//   StartSequence(Blink());
//
// A sequence runs synchronously up to its first co_await when started. It stops when its owner is
// destroyed or the owner's object is deactivated, or through StopSequence / StopAllSequences.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/core/ref.h"

namespace engine {

class World;
class Behaviour;

struct WaitCondition {
  enum class Kind { None, NextFrame, Seconds, Realtime, EndOfFrame, FixedStep, Until };
  Kind kind = Kind::None;
  double target = 0;
  uint64_t frame = 0;
  std::function<bool()> predicate;
};

struct SequenceState;

class Sequence {
 public:
  struct promise_type {
    SequenceState* state = nullptr;
    std::coroutine_handle<> continuation;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Sequence() = default;
  explicit Sequence(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() { Destroy(); }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;

  bool valid() const { return static_cast<bool>(handle_); }
  std::coroutine_handle<promise_type> handle() const { return handle_; }

  // Awaiting a sequence runs it inline; the caller resumes when it ends.
  struct ChildAwaiter {
    std::coroutine_handle<promise_type> child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
      child.promise().state = parent.promise().state;
      child.promise().continuation = parent;
      return child;
    }
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() const& noexcept { return {handle_}; }
  ChildAwaiter operator co_await() const&& noexcept { return {handle_}; }

 private:
  void Destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  std::coroutine_handle<promise_type> handle_;
};

struct SequenceState {
  World* world = nullptr;
  Behaviour* owner = nullptr;
  LifeTokenPtr ownerToken;
  Sequence root;
  std::coroutine_handle<> current;
  WaitCondition wait;
  bool running = false;
  bool finished = false;
  bool stopped = false;
  bool failed = false;
};

// A started sequence; reads as done once it has finished or been stopped.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  explicit SequenceHandle(std::weak_ptr<SequenceState> s) : state_(std::move(s)) {}
  bool running() const {
    auto s = state_.lock();
    return s && !s->finished && !s->stopped;
  }
  bool done() const { return !running(); }
  explicit operator bool() const { return running(); }
  std::shared_ptr<SequenceState> lock() const { return state_.lock(); }
  void reset() { state_.reset(); }

 private:
  std::weak_ptr<SequenceState> state_;
};

// The awaitable of every plain wait; resumption is decided by the World's scheduler.
struct WaitAwaiter {
  WaitCondition condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<Sequence::promise_type> h);
  void await_resume() const noexcept {}
};

WaitAwaiter Wait(float seconds);             // game time: stretched or stopped by the time scale
WaitAwaiter WaitRealtime(float seconds);     // real time
WaitAwaiter NextFrame();                     // resumes after the next frame's per-frame calls
WaitAwaiter EndOfFrame();                    // resumes after rendering of this frame
WaitAwaiter WaitFixedStep();                 // resumes after the next physics step
WaitAwaiter WaitUntil(std::function<bool()> predicate);
WaitAwaiter WaitWhile(std::function<bool()> predicate);
WaitAwaiter WaitFor(SequenceHandle handle);  // a sequence started elsewhere

}  // namespace engine
