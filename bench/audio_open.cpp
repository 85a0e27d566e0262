// What opening the sound device costs the thread that asks, on this machine's own audio set-up (with no
// sound card: SDL probes its drivers and fails). BM_OpenBlocking is the call that waits for the device
// (and the clips' synthesis when it opens); BM_OpenInBackground is the start-up path, which returns at
// once and leaves the device to a worker (the wait for it is outside the timing). The difference is
// what the first frame no longer waits for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer_audio_backend.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_OpenBlocking(benchmark::State& state) {
  engine::SetLogToStderr(false);
  for (auto _ : state) {
    engine::World world(std::make_unique<engine::ManualClock>());
    const auto t0 = Clock::now();
    engine::OpenAudioDevice(world);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  engine::SetLogToStderr(true);
}
BENCHMARK(BM_OpenBlocking)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

void BM_OpenInBackground(benchmark::State& state) {
  engine::SetLogToStderr(false);
  double ready = 0;
  for (auto _ : state) {
    engine::World world(std::make_unique<engine::ManualClock>());
    const auto t0 = Clock::now();
    engine::OpenAudioDeviceInBackground(world);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    world.GetSystem<engine::AudioSystem>().TakePendingBackend(/*wait=*/true);
    ready += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  }
  // When the game would hear it: the device open and the clips made on the worker's lowered-priority
  // threads.
  state.counters["ready_ms"] = state.iterations() > 0 ? ready / static_cast<double>(state.iterations()) : 0;
  engine::SetLogToStderr(true);
}
BENCHMARK(BM_OpenInBackground)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(9);

}  // namespace

BENCHMARK_MAIN();
