// One frame of a live bridge stage drawn to a 720 × 1280 software surface: level 5's last stage built
// from its solution, start pressed, the hero walking. Each benchmark iteration is one 1/60 s frame;
// the counters give the median of the frame and of its parts:
//   fixed_ms      input, fixed-step calls and physics steps (0 or 1 step of 0.02 s per frame)
//   behaviours_ms per-frame and after-frame calls, sequences, tweens
//   draw_ms       collecting, sorting and drawing every renderer into the surface
//   budget_ms     the frame at 60 Hz, beside them
// BM_LiveStage/60 adds 60 more pieces' worth of sprites over the stage (planks, upright struts and
// diagonal struts, each with its stress markers and end caps), the load of a large braced bridge.
// The second argument switches the load view on (1) or off (0); 2 switches it every frame and gives the
// medians of both halves (frame_ms_off, frame_ms_on) and the difference in per cent (load_view_pct),
// which holds up on a busy machine where separate runs drift.
// Set SPANFOLK_ASSETS to draw other art than the repository's.
//
// Where the drawing time goes in software: the full-screen copies (sky, earth, water, each one texture
// copied 1:1, opaque ones without blending) take most of it; upright and quarter-turned pieces are cheap
// copies; a piece at any other angle is a textured quad, which SDL's software renderer blends through a
// temporary surface, so diagonal pieces cost several times an upright one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/grid_drawer.h"
#include "game/gameplay/load_view.h"
#include "support/temp_dir.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using Spanfolk::Gameplay::Development::HeadlessPlayer;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Marks the end of the fixed steps (its fixed-step hook runs after physics) and times the drawing.
class FrameProbe : public engine::WorldSystem {
 public:
  explicit FrameProbe(engine::World& w) : WorldSystem(w) {}
  void BeginFrame() override { fixedEnd = Clock::now(); }
  void FixedStep(float) override { fixedEnd = Clock::now(); }
  void Render() override {
    behavioursEnd = Clock::now();
    if (renderer) renderer->Draw(world_);
    drawEnd = Clock::now();
  }
  engine::Renderer* renderer = nullptr;
  Clock::time_point fixedEnd, behavioursEnd, drawEnd;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void BM_LiveStage(benchmark::State& state) {
  engine::SetLogToStderr(false);
  test_support::TempDataFolder data;
  engine::World world(std::make_unique<engine::ManualClock>());
  HeadlessPlayer player(world);
  std::string error;
  std::string why;
  auto solution = Spanfolk::Gameplay::Development::LoadSolutionFile(
      (engine::AssetStore::Root() / "Solutions" / "Level5.json").string(), &why);
  if (!solution || !player.Begin(5, error)) {
    state.SkipWithError((why + error).c_str());
    return;
  }
  // Build and cross the first two stages, then build the third and press start.
  for (int i = 0; i < 2; ++i) {
    Spanfolk::Gameplay::Development::StageResult r;
    if (!player.PlaceStage(i, solution->stages[static_cast<size_t>(i)], r, error) || !player.PressStart()) {
      state.SkipWithError(error.c_str());
      return;
    }
    player.RunStage(i, r);
  }
  Spanfolk::Gameplay::Development::StageResult r;
  if (!player.PlaceStage(2, solution->stages[2], r, error) || !player.PressStart()) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto* stage = Spanfolk::Gameplay::GameplayController::Instance->currentBridgeController();
  const glm::vec2 origin = stage->grid->startPos;
  for (int i = 0; i < state.range(0); ++i) {
    auto* piece = world.CreateObject("ExtraPiece");
    // Planks, upright struts and diagonal struts, as a big braced bridge has them.
    const bool strut = i % 3 != 0;
    const float angle = i % 3 == 1 ? 90.0f : i % 3 == 2 ? 26.5651f : 0.0f;
    piece->transform().SetPosition({origin.x + static_cast<float>(i % 10), origin.y + 3.0f + static_cast<float>(i / 10) * 0.6f, 0});
    piece->transform().SetLocalEulerAngles({0, 0, angle});
    auto add = [&](const char* sprite, glm::vec3 at, const char* layer, glm::vec4 color) {
      auto* o = world.CreateObject(sprite, &piece->transform());
      o->transform().SetLocalPosition(at);
      auto* s = o->AddComponent<engine::SpriteRenderer>();
      s->sprite = sprite;
      s->sortingLayerName = layer;
      s->color = color;
    };
    add(strut ? "Sprites/Strut" : "Sprites/RoadHorizontal", {0, 0, 0}, "BuildObject", {1, 1, 1, 1});
    add("Sprites/StressMarker", {-1, 0, 0}, "BuildObject", {1, 0, 0, 0.4f});
    add("Sprites/StressMarker", {1, 0, 0}, "BuildObject", {1, 0, 0, 0.4f});
    if (strut) {
      add("Sprites/StrutHead", {-0.5f, 0, 0}, "BuildObject", {1, 1, 1, 1});
      add("Sprites/StrutHead", {0.5f, 0, 0}, "BuildObject", {1, 1, 1, 1});
    }
  }

  auto* view = Spanfolk::Gameplay::LoadView::Instance.get();
  if (view) view->SetOn(state.range(1) != 0);
  else if (state.range(1) != 0) {
    state.SkipWithError("the scene has no load view");
    return;
  }

  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  auto& probe = world.GetSystem<FrameProbe>();
  probe.renderer = &renderer;
  renderer.Draw(world);  // rasterise once before timing

  std::vector<double> total, fixed, behaviours, draw, off, on;
  int sprites = 0;
  const bool alternate = state.range(1) == 2;
  for (auto _ : state) {
    if (alternate && view) view->SetOn(total.size() % 2 == 1);
    const auto start = Clock::now();
    world.Step(1.0f / 60.0f);
    const auto end = Clock::now();
    total.push_back(Ms(end - start));
    fixed.push_back(Ms(probe.fixedEnd - start));
    behaviours.push_back(Ms(probe.behavioursEnd - probe.fixedEnd));
    draw.push_back(Ms(probe.drawEnd - probe.behavioursEnd));
    sprites = renderer.stats().sprites;
    if (alternate) (total.size() % 2 == 0 ? on : off).push_back(total.back());
  }
  auto* hero = Spanfolk::Gameplay::Character::CharacterController::Instance.get();
  state.counters["frame_ms"] = Median(total);
  state.counters["fixed_ms"] = Median(fixed);
  state.counters["behaviours_ms"] = Median(behaviours);
  state.counters["draw_ms"] = Median(draw);
  state.counters["sprites"] = sprites;
  state.counters["pieces"] = static_cast<double>(stage->allBuiltObject.size()) + static_cast<double>(state.range(0));
  state.counters["hero_walking"] = hero && hero->isWalking ? 1 : 0;
  state.counters["load_view"] = static_cast<double>(state.range(1));
  // What a frame has at 60 Hz, to read frame_ms against.
  state.counters["budget_ms"] = 1000.0 / 60;
  if (alternate) {
    state.counters["frame_ms_off"] = Median(off);
    state.counters["frame_ms_on"] = Median(on);
    state.counters["load_view_pct"] = (Median(on) / Median(off) - 1) * 100;
  }
  world.Quit();
}
// 200 frames: the hero is still on the stage for all of them.
BENCHMARK(BM_LiveStage)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({0, 2})
    ->Args({60, 2})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
