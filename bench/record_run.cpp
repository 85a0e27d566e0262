// The headless player on level 5's solution, without and with the run recorded as an animated WebP
// (360 × 640, 15 frames a second: each frame recorded as a draw list, drawn by the software renderer
// and encoded on the writer's worker threads), as `--record` does. Counters: frames the frames
// recorded, kib the file's size; the time is the whole play, up to the file written.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/webp_animation.h"
#include "engine/time/time.h"
#include "game/gameplay/development/headless_player.h"
#include "support/temp_dir.h"

namespace {

void BM_HeadlessLevel5(benchmark::State& state) {
  engine::SetLogToStderr(false);
  // As the command line's headless player: no ad opens over the run (its overlay is not part of it).
  engine::Settings::Set("adFillRate", 0);
  const bool record = state.range(0) != 0;
  const std::string solution = (engine::AssetStore::Root() / "Solutions" / "Level5.json").string();
  test_support::TempDir dir("bench-record");
  const std::filesystem::path out = dir.path() / "run.webp";
  int frames = 0;
  for (auto _ : state) {
    std::ostringstream line;
    if (!record) {
      Spanfolk::Gameplay::Development::RunHeadless(5, solution, false, line);
      continue;
    }
    engine::WebPAnimationWriter writer;
    std::string why;
    const engine::WebPAnimationWriter::Options o{.waitWhenBehind = true};
    if (!writer.Open(out.string(), o, &why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    engine::Screen::SetSize(o.width, o.height);
    engine::SoftwareCanvas canvas(o.width, o.height);
    engine::Renderer renderer(canvas.renderer());
    renderer.textures().rasterBudget = std::numeric_limits<int>::max();
    double next = 0, endAt = -1;
    Spanfolk::Gameplay::Development::RunHeadless(
        5, solution, false, line,
        [&](engine::World& world) {
          const double now = world.time().time;
          if (endAt >= 0 && now > endAt) return false;
          if (now + 1e-6 >= next) {
            next += 1.0 / o.fps;
            writer.AddFrame(renderer.Record(world));
          }
          return true;
        },
        [&](engine::World& world) { endAt = world.time().time + 2.5; });
    if (!writer.Finish(&why)) {
      state.SkipWithError(why.c_str());
      return;
    }
    frames = writer.framesAdded();
    engine::Screen::ResetSize();
  }
  if (record) {
    state.counters["frames"] = frames;
    state.counters["kib"] = static_cast<double>(std::filesystem::file_size(out)) / 1024.0;
  }
}
BENCHMARK(BM_HeadlessLevel5)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
