// Cost of the physics step on a live stage: a braced bridge of 30 road planks and 29 struts (59
// pieces, 118 hinges, 29 points) on the game's templates with the walker crossing it, stepped through
// the engine (World::Step: fixed-step calls, body <-> transform sync, Box2D, break checks,
// notifications) against raw Box2D stepping a copy of the same bodies, fixtures and joints in a
// plain b2World. The stage is rebuilt every kStepsPerStage steps, outside the timing.
//
// BM_StageStep_SideBySide is the comparison: both in one run, a step of each in turn, with the
// per-step times (engine_us, raw_us) and their ratio as counters. The others time each on its own,
// and the engine's physics system without the rest of the frame.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "bench/raw_box2d_copy.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "tools/bridge_span.h"

namespace {

constexpr int kPlanks = 30;
constexpr int kStepsPerStage = 1000;  // 20 s: the walker is still on the bridge
constexpr float kDt = 0.02f;

struct LiveStage {
  std::unique_ptr<engine::World> world;
  bridge_span::Span span;

  LiveStage() : world(std::make_unique<engine::World>()) {
    span = bridge_span::Build(*world, kPlanks, /*braced=*/true, {});
    for (int i = 0; i < 10; ++i) world->Step(kDt);
    bridge_span::GoLive(span);
    world->Step(kDt);  // hinges built, the walker set off
  }
};

// The stage's Box2D world copied bare, with the walker's velocity set as his controller does.
struct RawCopy : bench_support::RawBox2DCopy {
  b2Body* walker = nullptr;
  float speed = 2;

  explicit RawCopy(LiveStage& live) : RawBox2DCopy(live.world->GetSystem<engine::PhysicsWorld2D>()) {
    speed = live.span.walker->speed;
    walker = CopyOf(live.span.hero->GetComponent<engine::Rigidbody2D>()->body());
  }

  void Step() {
    if (walker) walker->SetLinearVelocity({speed, walker->GetLinearVelocity().y});
    RawBox2DCopy::Step(kDt);
  }
};

void Report(benchmark::State& state, LiveStage& live) {
  auto& physics = live.world->GetSystem<engine::PhysicsWorld2D>();
  state.counters["bodies"] = static_cast<double>(physics.box2d().GetBodyCount());
  state.counters["joints"] = static_cast<double>(physics.box2d().GetJointCount());
  state.counters["contacts"] = static_cast<double>(physics.box2d().GetContactCount());
}

// Times `step` on a live stage, building a fresh one (untimed) every kStepsPerStage steps.
template <class Step>
std::unique_ptr<LiveStage> TimeSteps(benchmark::State& state, Step step) {
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      live.reset();  // one World at a time
      live = std::make_unique<LiveStage>();
      steps = 0;
      state.ResumeTiming();
    }
    step(*live);
  }
  return live;
}

void BM_StageStep_Engine(benchmark::State& state) {
  auto live = TimeSteps(state, [](LiveStage& l) { l.world->Step(kDt); });
  Report(state, *live);
}
BENCHMARK(BM_StageStep_Engine)->Unit(benchmark::kMicrosecond);

// The engine's physics system alone (no behaviours, no frame loop).
void BM_StageStep_PhysicsSystemOnly(benchmark::State& state) {
  TimeSteps(state, [](LiveStage& l) {
    l.span.walker->FixedUpdate();
    l.world->GetSystem<engine::PhysicsWorld2D>().FixedStep(kDt);
  });
}
BENCHMARK(BM_StageStep_PhysicsSystemOnly)->Unit(benchmark::kMicrosecond);

void BM_StageStep_RawBox2D(benchmark::State& state) {
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  auto raw = std::make_unique<RawCopy>(*live);
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      raw.reset();
      live.reset();  // one World at a time
      live = std::make_unique<LiveStage>();
      raw = std::make_unique<RawCopy>(*live);
      steps = 0;
      state.ResumeTiming();
    }
    raw->Step();
  }
  Report(state, *live);
}
BENCHMARK(BM_StageStep_RawBox2D)->Unit(benchmark::kMicrosecond);

// Both in one run, a step of each in turn, so that they meet the same machine state: the figures to
// compare are the counters engine_us and raw_us (per step) and their ratio.
void BM_StageStep_SideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  auto raw = std::make_unique<RawCopy>(*live);
  double engineSeconds = 0, rawSeconds = 0;
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      raw.reset();
      live.reset();
      live = std::make_unique<LiveStage>();
      raw = std::make_unique<RawCopy>(*live);
      steps = 0;
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    live->world->Step(kDt);
    const auto t1 = Clock::now();
    raw->Step();
    const auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineSeconds * 1e6 / n;
  state.counters["raw_us"] = rawSeconds * 1e6 / n;
  state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0;
  Report(state, *live);
}
BENCHMARK(BM_StageStep_SideBySide)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
