// Level 5 played headless with its shipped solution: game seconds simulated per wall-clock second for
// the whole level (scene load, placement by pointer, three live stages, the walks between them), and
// the cost of one fixed-step frame while its last stage is live (physics, behaviours, tweens).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/scratch_data.h"
#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "support/temp_dir.h"

namespace {

using Spanfolk::Gameplay::GameplayController;
using Spanfolk::Gameplay::Development::HeadlessPlayer;
using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::PlayResult;
using Spanfolk::Gameplay::Development::Solution;
using Spanfolk::Gameplay::Development::StageResult;

constexpr int kLevel = 5;

// A scratch data folder for the benchmark's player record.
using bench_support::ScratchData;

const Solution& Level5() {
  static const Solution solution = [] {
    std::string why;
    auto s = LoadSolutionFile(
        (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(kLevel) + ".json")).string(), &why);
    if (!s) {
      std::fprintf(stderr, "level_play: %s\n", why.c_str());
      std::abort();
    }
    return *s;
  }();
  return solution;
}

void BM_PlayLevel5(benchmark::State& state) {
  engine::SetLogToStderr(false);
  ScratchData data;
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    PlayResult r = player.Play(kLevel, Level5());
    if (!r.won) state.SkipWithError(("level 5 not won: " + ToJsonLine(r)).c_str());
    gameSeconds += player.gameSeconds();
    world.Quit();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["game_s_per_play"] = gameSeconds / static_cast<double>(state.iterations());
  // Game seconds simulated per wall-clock second.
  if (wallSeconds > 0) state.counters["x_realtime"] = gameSeconds / wallSeconds;
  engine::SetLogToStderr(true);
}
BENCHMARK(BM_PlayLevel5)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 0.02 s frame (one fixed step) of the last stage once it is live and the hero is on it: the first
// 2 s after start is pressed, the part where every hinge carries load. Reported per frame.
void BM_LiveStageFrame(benchmark::State& state) {
  engine::SetLogToStderr(false);
  ScratchData data;
  constexpr int kFrames = 100;
  const Solution& solution = Level5();
  const int last = static_cast<int>(solution.stages.size()) - 1;
  double measured = 0;
  for (auto _ : state) {
    engine::World world(std::make_unique<engine::ManualClock>());
    HeadlessPlayer player(world);
    std::string error;
    bool ok = player.Begin(kLevel, error);
    for (int i = 0; ok && i <= last; ++i) {
      StageResult r;
      ok = player.PlaceStage(i, solution.stages[static_cast<size_t>(i)], r, error) && player.PressStart();
      if (ok && i < last) {
        player.RunStage(i, r);
        ok = r.outcome == "crossed";
      }
    }
    if (!ok) {
      state.SkipWithError(("level 5 could not be set up: " + error).c_str());
      break;
    }
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) player.Frame();
    const auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    measured += seconds;
    state.SetIterationTime(seconds / kFrames);
    if (GameplayController::Instance && GameplayController::Instance->bridgeBreak())
      state.SkipWithError("the live stage broke");
    world.Quit();
  }
  // Game time of the live stage over the wall time it took.
  if (measured > 0)
    state.counters["x_realtime"] = static_cast<double>(state.iterations()) * kFrames * HeadlessPlayer::kFrame / measured;
  engine::SetLogToStderr(true);
}
BENCHMARK(BM_LiveStageFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
