// Time to synthesise the game's clips from their recipes, as the sound device does when it opens:
// every recipe under Resources/Sounds and Resources/Music, at 44.1 kHz. Reported on the worker threads
// the bank uses (the load the player waits for) and on one thread (the total work), and per folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/audio/sound_bank.h"

namespace {

std::vector<std::string> Clips(const char* folder) {
  std::vector<std::string> clips;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(engine::AssetStore::Root() / "Resources" / folder, ec))
    if (e.path().extension() == ".json") clips.push_back(std::string(folder) + "/" + e.path().stem().string());
  return clips;
}

void BM_SoundBankLoadAll(benchmark::State& state) {
  size_t clips = 0;
  for (auto _ : state) {
    engine::SoundBank bank;
    clips = bank.LoadFolders({"Sounds", "Music"});
    benchmark::DoNotOptimize(clips);
  }
  state.counters["clips"] = static_cast<double>(clips);
}
BENCHMARK(BM_SoundBankLoadAll)->Unit(benchmark::kMillisecond)->UseRealTime();

void SynthesiseOneByOne(benchmark::State& state, std::vector<std::string> clips) {
  double seconds = 0;
  for (auto _ : state) {
    seconds = 0;
    for (auto& clip : clips) {
      std::string error;
      auto made = engine::SoundBank::Synthesize(clip, engine::SoundSynth::kDefaultRate, &error);
      if (!made) state.SkipWithError((clip + ": " + error).c_str());
      else seconds += made->seconds();
    }
  }
  state.counters["clips"] = static_cast<double>(clips.size());
  state.counters["audio_s"] = seconds;
}

void BM_SynthesiseAllOneThread(benchmark::State& state) {
  auto clips = Clips("Sounds");
  for (auto& c : Clips("Music")) clips.push_back(c);
  SynthesiseOneByOne(state, clips);
}
BENCHMARK(BM_SynthesiseAllOneThread)->Unit(benchmark::kMillisecond);

void BM_SynthesiseEffectsOneThread(benchmark::State& state) { SynthesiseOneByOne(state, Clips("Sounds")); }
BENCHMARK(BM_SynthesiseEffectsOneThread)->Unit(benchmark::kMillisecond);

void BM_SynthesiseMusicOneThread(benchmark::State& state) { SynthesiseOneByOne(state, Clips("Music")); }
BENCHMARK(BM_SynthesiseMusicOneThread)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
