// "GameplayScene" for a level built to its first frame: the scene switch (objects of the old scene
// destroyed, the new one read, created and woken) and the first frame (start steps: the level loader
// builds the level). With the second argument 1 the frame is also drawn at 720x1280 through the
// software renderer (sprites rasterised, every pixel blended on the CPU); a window draws it on the GPU.
//
// BM_GameplaySceneLoad is the normal path: one process that has shown the scene before (templates read,
// textures rasterised), as when a player goes from level to level. BM_GameplaySceneAtStart is the same
// in a fresh process each time (this program started again with --first-load N D), as at launch. Both
// report the frame budget at 60 Hz beside it (budget_ms), so a figure reads against what a frame has;
// each repetition is one load, and the median of the repetitions is the figure to quote.
// On a loaded machine compare the CPU column too: the wall time includes waiting for a core.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/scratch_data.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/assets/scene_manager.h"
#include "engine/prefs/data_folder.h"
#include "engine/prefs/prefs.h"
#include "engine/render/renderer.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/scene_names.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Spanfolk::Home::GameManager::DataManager;
using Spanfolk::Home::GameManager::LevelMode;

constexpr double kFrameBudgetMs = 1000.0 / 60;
std::string gSelf;

using bench_support::ScratchData;

// One load of the level's scene to its first drawn frame, in milliseconds; negative when it failed.
double LoadToFirstFrame(engine::World& world, engine::Renderer& renderer, int level, bool draw) {
  DataManager::SetCurrentLevel(level);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  const auto t0 = Clock::now();
  if (!world.scenes().LoadSceneNow(Spanfolk::SceneNames::kGameplay)) return -1;
  world.Step(1.0f / 60);
  if (draw) renderer.Draw(world);
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

void BM_GameplaySceneLoad(benchmark::State& state) {
  engine::SetLogToStderr(false);
  const int level = static_cast<int>(state.range(0));
  const bool draw = state.range(1) != 0;
  ScratchData data;
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  {
    engine::World world(std::make_unique<engine::ManualClock>());
    // Shown before, as the game has by the time a player moves on to another level (for more than one
    // frame: a tint that holds is baked into its sprite's texture from the second).
    if (LoadToFirstFrame(world, renderer, level, true) < 0) state.SkipWithError("GameplayScene cannot be loaded");
    world.Step(1.0f / 60);
    renderer.Draw(world);
    for (auto _ : state) {
      const double ms = LoadToFirstFrame(world, renderer, level, draw);
      if (ms < 0) {
        state.SkipWithError("GameplayScene cannot be loaded");
        break;
      }
      state.SetIterationTime(ms / 1000);
    }
    world.Quit();
  }
  state.counters["budget_ms"] = kFrameBudgetMs;
  engine::SetLogToStderr(true);
}
BENCHMARK(BM_GameplaySceneLoad)->ArgsProduct({benchmark::CreateDenseRange(1, 10, 1), {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15)->ReportAggregatesOnly(true);

// The child's side of BM_GameplaySceneAtStart: prints the milliseconds of the first load.
int FirstLoadChild(int level, bool draw) {
  engine::SetLogToStderr(false);
  ScratchData data;
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  engine::World world(std::make_unique<engine::ManualClock>());
  timespec cpu0{}, cpu1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
  const double ms = LoadToFirstFrame(world, renderer, level, draw);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
  world.Quit();
  const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
  std::printf("%.3f %.3f\n", ms, cpuMs);
  return ms < 0 ? 1 : 0;
}

// Wall milliseconds of the child's first load (negative when it failed); its CPU milliseconds in `cpuMs`.
double SpawnFirstLoad(int level, bool draw, double& cpuMs) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string arg = std::to_string(level);
  char* argv[] = {gSelf.data(), const_cast<char*>("--first-load"), const_cast<char*>(arg.c_str()),
                  const_cast<char*>(draw ? "1" : "0"), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, gSelf.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return -1;
  }
  std::string text;
  char buf[64];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  double ms = -1;
  if (std::sscanf(text.c_str(), "%lf %lf", &ms, &cpuMs) != 2) return -1;
  return ms;
}

void BM_GameplaySceneAtStart(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const bool draw = state.range(1) != 0;
  double cpu = 0;
  for (auto _ : state) {
    double cpuMs = 0;
    const double ms = SpawnFirstLoad(level, draw, cpuMs);
    cpu += cpuMs;
    if (ms < 0) {
      state.SkipWithError("the first load failed in the child process");
      break;
    }
    state.SetIterationTime(ms / 1000);
  }
  state.counters["budget_ms"] = kFrameBudgetMs;
  if (state.iterations() > 0) state.counters["child_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GameplaySceneAtStart)->ArgsProduct({{1, 5, 10}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // The program itself, whatever the working folder.
  gSelf = std::filesystem::read_symlink("/proc/self/exe").string();
  if (argc == 4 && std::strcmp(argv[1], "--first-load") == 0) return FirstLoadChild(std::atoi(argv[2]), std::atoi(argv[3]) != 0);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
