// Cost of the story blur on a 720 × 1280 frame:
//   BM_BlurPasses/R     the two box passes alone (across, then down) at a radius of R pixels; the
//                       running sums make the cost independent of R.
//   BM_StoryFrame/0, /1 one frame of Story1's thought scene (the room, the hero, a bubble) drawn to a
//                       software canvas, /0 with the blur at 0 (plain drawing), /1 at its full 1.8 (the
//                       read-back of the room behind the blur sprite, both passes and the write-back).
//                       Counter: the median frame.
//   BM_StoryPlayed/N/S  story N played at 60 frames a second to S seconds in, then that frame drawn again
//                       and again on a 720 x 1280 software canvas: the room, the characters, the fades
//                       and the blur as the script has them then. Counters: frame_ms (the median),
//                       budget_ms (16.7, a frame at 60 fps) and blur_px (the radius of the blur in
//                       the frame, 0 where the script does not blur).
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

void BM_StoryPlayed(benchmark::State& state) {
  static const char* const kStories[] = {Spanfolk::SceneNames::kStory1, Spanfolk::SceneNames::kStory2,
                                         Spanfolk::SceneNames::kStory3, Spanfolk::SceneNames::kStory4};
  engine::SetLogToStderr(false);
  engine::World world(std::make_unique<engine::ManualClock>());
  if (!world.scenes().LoadSceneNow(kStories[state.range(0) - 1])) {
    state.SkipWithError("no such story scene");
    return;
  }
  constexpr float kFrame = 1.0f / 60;
  const int frames = static_cast<int>(state.range(1) * 60);
  for (int i = 0; i < frames; ++i) world.Step(kFrame);
  if (!Spanfolk::Cutscene::StoryBase::Instance || Spanfolk::Cutscene::StoryBase::Instance->finishing()) {
    state.SkipWithError("the story is over by then");
    return;
  }
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  float blur = 0;
  for (engine::SpriteRenderer* s : world.FindObjectsOfType<engine::SpriteRenderer>())
    if (engine::Material* m = s->material(); s->isActiveAndEnabled() && m && m->shader == "Blur")
      blur = std::max(blur, engine::BlurRadiusPixels(*m, canvas.height()));
  // Rasters made first, as in play, where the frames before this one made them.
  renderer.textures().rasterBudget = 1 << 20;
  renderer.Draw(world);
  renderer.textures().rasterBudget = engine::TextureCache::kRasterBudget;
  std::vector<double> times;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderer.Draw(world);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["frame_ms"] = Median(times);
  state.counters["budget_ms"] = 1000.0 / 60;
  state.counters["blur_px"] = blur;
  world.Quit();
}
// Moments with the most on screen: Story1 in his room, blurred behind a thought bubble, and during the
// zoom on the calendar; Story2 blurred around the ring, then at the river; Story3 and Story4 zoomed in
// where their rooms are drawn past the screen's edges.
BENCHMARK(BM_StoryPlayed)
    ->Args({1, 8})
    ->Args({1, 19})
    ->Args({2, 4})
    ->Args({2, 14})
    ->Args({3, 16})
    ->Args({4, 13})
    ->Args({4, 16})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
