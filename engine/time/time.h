#pragma once
// Game, real and fixed time of the current World.
#include <chrono>
#include <cstdint>
#include <memory>

namespace engine {

// Where real time comes from; tests use ManualClock to step seconds in microseconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;  // seconds, monotonic
};

class SteadyClock : public Clock {
 public:
  double Now() override {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }
};

class ManualClock : public Clock {
 public:
  double Now() override { return now_; }
  void Advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

// Timed waits, delays and tween ends count as reached within this much of their target: frame times
// are floats that add up to just short of a round target, and a delay of n frames must take n frames.
inline constexpr double kTimeTolerance = 1e-5;

struct TimeState {
  float timeScale = 1.0f;
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float deltaTime = 0;          // scaled frame time
  float unscaledDeltaTime = 0;  // real frame time
  double time = 0;              // scaled seconds since start
  double unscaledTime = 0;      // real seconds since start
  double fixedTime = 0;
  double sceneLoadTime = 0;     // `time` when the active scene was loaded
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  float fixedAccumulator = 0;
};

// Static facade over the current World's time, the way behaviours read it.
struct Time {
  static float deltaTime();  // the fixed step while inside a fixed-step call
  static float unscaledDeltaTime();
  static float fixedDeltaTime();
  static float time();
  static float unscaledTime();
  static float realtimeSinceStartup();
  static float timeSinceLevelLoad();
  static float timeScale();
  static void SetTimeScale(float scale);
  static uint64_t frameCount();

  // A moment `at` seconds of game time in, for captures: reached by game time, or by real time
  // while the game is paused (time scale 0), so a capture waits through no frozen screen for ever.
  static bool Reached(const TimeState& t, double at) {
    return t.time + 1e-6 >= at || (t.timeScale == 0 && t.unscaledTime + 1e-6 >= at);
  }
};

}  // namespace engine
