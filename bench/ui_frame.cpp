// Cost of the UI's per-frame work on a phone-sized screen: layout and pointer routing over a strip of
// slots with labels, and drawing it on the software canvas.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

// Fills the world with one canvas and a grid of slots, five to a row, each a button with an image
// and a label child. Slot 7 lands in column 2, row 1, at (350, 200); with 50 slots the last sits
// at (630, 1160), still inside the 720 × 1280 reference.
void Build(engine::World& world, int slots) {
  auto* root = world.CreateObject("UI");
  root->AddComponent<engine::RectTransform>();
  root->AddComponent<engine::Canvas>();
  auto* scaler = root->AddComponent<engine::CanvasScaler>();
  scaler->uiScaleMode = engine::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {720, 1280};
  for (int i = 0; i < slots; ++i) {
    auto* slot = world.CreateObject("Slot", &root->transform());
    auto* rt = slot->AddComponent<engine::RectTransform>();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetAnchoredPosition({70.0f + 140.0f * static_cast<float>(i % 5), 80.0f + 120.0f * static_cast<float>(i / 5)});
    // Smaller than the 140 × 120 pitch, so neighbours keep a gap of 20 both ways and never
    // overlap.
    rt->SetSizeDelta({120, 100});
    slot->AddComponent<engine::Image>()->sprite = "Sprites/UI/Slot";
    slot->AddComponent<engine::Button>();
    auto* label = world.CreateObject("Count", &slot->transform());
    label->AddComponent<engine::RectTransform>()->StretchToParent();
    auto* t = label->AddComponent<engine::Text>();
    t->text = "x" + std::to_string(i % 9);
    t->alignment = engine::TextAnchor::LowerRight;
  }
}

void BM_UiFrameLayoutAndPointer(benchmark::State& state) {
  engine::SetLogToStderr(false);
  engine::World world(std::make_unique<engine::ManualClock>());
  Build(world, static_cast<int>(state.range(0)));
  auto& input = world.GetSystem<engine::InputSystem>();
  // One step before timing, so the first layout of the new objects stays out of the figures.
  world.Step(0.02f);
  float x = 0;
  for (auto _ : state) {
    // Sweeps in steps of 7 up to 707, then restarts at 0, so the pointer moves every frame.
    x = x > 700 ? 0 : x + 7;
    input.MoveTo({x, 120});
    world.Step(0.02f);
  }
}
BENCHMARK(BM_UiFrameLayoutAndPointer)->Arg(10)->Arg(50);

void BM_UiDraw(benchmark::State& state) {
  engine::SetLogToStderr(false);
  engine::World world(std::make_unique<engine::ManualClock>());
  Build(world, static_cast<int>(state.range(0)));
  engine::SoftwareCanvas canvas(720, 1280);
  engine::Renderer renderer(canvas.renderer());
  // The timed loop only draws, so the layout has to be done by this step.
  world.Step(0.02f);
  for (auto _ : state) renderer.Draw(world);
}
BENCHMARK(BM_UiDraw)->Arg(10)->Arg(50);

}  // namespace

BENCHMARK_MAIN();
