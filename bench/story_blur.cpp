// Cost of the story blur on a 720 × 1280 frame:
//   BM_BlurPasses/R     the two box passes alone (across, then down) at a radius of R pixels; the
//                       running sums make the cost independent of R.
//   BM_StoryFrame/0, /1 one frame of Story1's thought scene (the room, the hero, a bubble) drawn to a
//                       software canvas, /0 with the blur at 0 (plain drawing), /1 at its full 1.8 (the
//                       read-back of the room behind the blur sprite, both passes and the write-back).
//                       Counter: the median frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/blur.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/cutscene/story1.h"
#include "game/scene_names.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_BlurPasses(benchmark::State& state) {
  engine::FrameImage src, across, down;
  src.Resize(720, 1280);
  for (size_t i = 0; i < src.pixels.size(); ++i) src.pixels[i] = static_cast<uint8_t>((i * 7919) % 251);
  const float radius = static_cast<float>(state.range(0));
  for (auto _ : state) {
    engine::BlurPass(src, across, 0, radius);
    engine::BlurPass(across, down, 1, radius);
    benchmark::DoNotOptimize(down.pixels.data());
  }
}
BENCHMARK(BM_BlurPasses)->Arg(4)->Arg(14)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_StoryFrame(benchmark::State& state) {
  engine::SetLogToStderr(false);
  engine::World world(std::make_unique<engine::ManualClock>());
  if (!world.scenes().LoadSceneNow(Spanfolk::SceneNames::kStory1)) {
    state.SkipWithError("no Story1 scene");
    return;
  }
  auto* story = dynamic_cast<Spanfolk::Cutscene::Story1*>(Spanfolk::Cutscene::StoryBase::Instance.get());
  if (!story || !story->renderer_blur || !story->renderer_blur->material() || !story->stage3 || !story->char_boy) {
    state.SkipWithError("Story1 lacks its thought scene");
    return;
  }
  world.Step(1.0f / 60);
  story->StopAllSequences();  // hold the scene still: the room, the hero and a bubble
  if (story->stage2) story->stage2->SetActive(true);
  story->stage3->SetActive(true);
  story->char_boy->gameObject().SetActive(true);
  if (story->gr_buyDiamon) story->gr_buyDiamon->SetActive(true);
  story->renderer_blur->material()->SetFloat("_BumpAmt", 128);
  story->renderer_blur->material()->SetFloat("_Size", state.range(0) ? 1.8f : 0);
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  renderer.Draw(world);  // rasters made once, as in play
  std::vector<double> frames;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderer.Draw(world);
    frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["frame_ms"] = Median(frames);
  world.Quit();
}
BENCHMARK(BM_StoryFrame)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
