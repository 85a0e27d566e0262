// The whole frame of a live level against its physics floor. A shipped level is loaded through the real
// "GameplayScene" and played headless with its solution up to its last stage, which is placed and
// started; once its hero is on the way, a plain b2World is copied from that stage's own bodies, fixtures
// and joints, and both are stepped in turn in the same run: a whole World::Step (input, UI layout and
// events, behaviours, physics, tweens, rendering hooks) and one raw Box2D step with the hero's walking
// velocity. Counters: engine_us and raw_us per frame (wall clock), their ratio, the same in the thread's
// CPU time (engine_cpu_us, raw_cpu_us, cpu_ratio: what a loaded machine's descheduling leaves out),
// and the stage's size.
//
// The game's own rules touch bodies every fixed step (a vertical strut is turned back upright, a
// carried piece's rotation is held), which keeps their islands awake; a copy left to itself lets those
// islands fall asleep within half a second and then steps a smaller world. So the raw copy wakes
// whatever the engine's world has awake before each of its steps (outside the timing): raw_us is the
// same physics work done bare. A second copy, left alone, is stepped beside them for reference
// (raw_asleep_us, ratio_asleep, and awake_engine / awake_asleep: moving bodies awake at the end).
//
//   build/bench_whole_frame --benchmark_repetitions=9 --benchmark_report_aggregates_only=true
//   (--benchmark_filter=/5/ for level 5 alone)
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/raw_box2d_copy.h"
#include "bench/scratch_data.h"
#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "support/temp_dir.h"

namespace {

using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::Solution;
using Spanfolk::Gameplay::Development::StageResult;

constexpr float kDt = HeadlessPlayer::kFrame;

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
constexpr int kWarmFrames = 10;  // the hero sets off and the bridge takes his weight
constexpr int kFrames = 100;     // timed per iteration at most: 2 s of the live stage
constexpr int kMinFrames = 20;   // a stage crossed sooner than this is no figure

using bench_support::ScratchData;

const Solution* SolutionOf(int level, std::string& why) {
  static std::map<int, std::optional<Solution>> cache;
  auto it = cache.find(level);
  if (it == cache.end())
    it = cache.emplace(level, LoadSolutionFile((engine::AssetStore::Root() / "Solutions" /
                                                ("Level" + std::to_string(level) + ".json")).string(),
                                               &why)).first;
  return it->second ? &*it->second : nullptr;
}

// Plays `level` up to its last stage and starts it; false with `error` when that fails.
bool GoLive(HeadlessPlayer& player, int level, const Solution& solution, std::string& error) {
  if (!player.Begin(level, error)) return false;
  const int last = static_cast<int>(solution.stages.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    StageResult r;
    if (!player.PlaceStage(i, solution.stages[static_cast<size_t>(i)], r, error)) return false;
    for (int f = 0; f < HeadlessPlayer::kPauseBeforeStartFrames; ++f) player.Frame();
    if (!player.PressStart()) {
      error = "start refused on stage " + std::to_string(i);
      return false;
    }
    if (i < last) {
      player.RunStage(i, r);
      if (r.outcome != "crossed") {
        error = "stage " + std::to_string(i) + ": " + r.outcome;
        return false;
      }
    }
  }
  for (int f = 0; f < kWarmFrames; ++f) player.Frame();
  return true;
}

// The stage's own Box2D world copied bare, with the hero's walking velocity set as his controller does.
struct RawCopy : bench_support::RawBox2DCopy {
  b2Body* hero = nullptr;
  float heroSpeed = 0;  // the walking velocity the hero's controller sets each fixed step

  explicit RawCopy(engine::PhysicsWorld2D& physics) : RawBox2DCopy(physics) {
    if (auto* c = CharacterController::Instance.get(); c && c->isWalking && c->rb) {
      hero = CopyOf(c->rb->body());
      heroSpeed = c->speed * kDt;
    }
  }

  // Wakes the copies of the bodies the engine's world has awake.
  void MatchAwake() {
    for (auto& [source, copy] : pairs)
      if (source->IsAwake() && !copy->IsAwake()) copy->SetAwake(true);
  }

  int AwakeMoving() const {
    int n = 0;
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext()) n += b->GetType() != b2_staticBody && b->IsAwake();
    return n;
  }

  void Step() {
    if (hero) hero->SetLinearVelocity({heroSpeed, hero->GetLinearVelocity().y});
    RawBox2DCopy::Step(kDt);
  }
};

// Argument: the level. Manual time is the engine's whole frame; the raw step is a counter beside it.
void BM_LiveLevelFrame_SideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::SetLogToStderr(false);
  ScratchData data;
  const int level = static_cast<int>(state.range(0));
  std::string why;
  const Solution* solution = SolutionOf(level, why);
  if (!solution || solution->stages.empty()) {
    state.SkipWithError(("no solution: " + why).c_str());
    engine::SetLogToStderr(true);
    return;
  }
  double engineSeconds = 0, rawSeconds = 0, engineCpu = 0, rawCpu = 0, asleepSeconds = 0;
  double bodies = 0, joints = 0, contacts = 0, skipped = 0, awakeEngine = 0, awakeAsleep = 0, frameCount = 0;
  for (auto _ : state) {
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    std::string error;
    if (!GoLive(player, level, *solution, error)) {
      state.SkipWithError(("could not go live: " + error).c_str());
      break;
    }
    auto& physics = world.GetSystem<engine::PhysicsWorld2D>();
    RawCopy raw(physics), alone(physics);
    bodies = physics.box2d().GetBodyCount();
    joints = physics.box2d().GetJointCount();
    skipped = raw.skippedJoints;
    double frameSeconds = 0;
    int timed = 0;
    auto walking = [] {
      auto* hero = CharacterController::Instance.get();
      return hero && hero->isWalking;
    };
    // Only frames the hero walks through: the one he arrives in starts the end card (records saved,
    // the network opened), which is no frame of play; it and the rest are left out.
    for (; timed < kFrames && walking(); ++timed) {
      const double c0 = ThreadCpuSeconds();
      const auto t0 = Clock::now();
      world.Step(kDt);
      const auto t1 = Clock::now();
      const double c1 = ThreadCpuSeconds();
      raw.MatchAwake();
      const auto t1b = Clock::now();
      const double c1b = ThreadCpuSeconds();
      raw.Step();
      const auto t2 = Clock::now();
      const double c2 = ThreadCpuSeconds();
      alone.Step();
      const auto t3 = Clock::now();
      if (!walking()) break;
      asleepSeconds += std::chrono::duration<double>(t3 - t2).count();
      frameSeconds += std::chrono::duration<double>(t1 - t0).count();
      rawSeconds += std::chrono::duration<double>(t2 - t1b).count();
      engineCpu += c1 - c0;
      rawCpu += c2 - c1b;
    }
    contacts = physics.box2d().GetContactCount();
    awakeEngine = 0;
    for (b2Body* b = physics.box2d().GetBodyList(); b; b = b->GetNext())
      awakeEngine += b->GetType() != b2_staticBody && b->IsAwake();
    awakeAsleep = alone.AwakeMoving();
    if (timed < kMinFrames) {
      state.SkipWithError(("the hero stopped walking after " + std::to_string(timed) + " frames").c_str());
      break;
    }
    engineSeconds += frameSeconds;
    frameCount += timed;
    state.SetIterationTime(frameSeconds / timed);
    if (GameplayController::Instance && GameplayController::Instance->bridgeBreak())
      state.SkipWithError("the live stage was lost while timed");
    world.Quit();
  }
  const double frames = frameCount;
  if (frames > 0) {
    state.counters["engine_us"] = engineSeconds * 1e6 / frames;
    state.counters["raw_us"] = rawSeconds * 1e6 / frames;
    state.counters["engine_cpu_us"] = engineCpu * 1e6 / frames;
    state.counters["raw_cpu_us"] = rawCpu * 1e6 / frames;
    state.counters["raw_asleep_us"] = asleepSeconds * 1e6 / frames;
  }
  state.counters["ratio_asleep"] = asleepSeconds > 0 ? engineSeconds / asleepSeconds : 0;
  state.counters["awake_engine"] = awakeEngine;
  state.counters["awake_asleep"] = awakeAsleep;
  state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0;
  state.counters["cpu_ratio"] = rawCpu > 0 ? engineCpu / rawCpu : 0;
  state.counters["bodies"] = bodies;
  state.counters["joints"] = joints;
  state.counters["contacts"] = contacts;
  if (skipped > 0) state.counters["joints_not_copied"] = skipped;
  engine::SetLogToStderr(true);
}
// Every shipped level's last stage; level 11's is the largest (60 bodies, 36 joints). One iteration is
// a fresh play; repetitions give the spread.
BENCHMARK(BM_LiveLevelFrame_SideBySide)->DenseRange(1, 11)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
