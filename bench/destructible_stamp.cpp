// Cost of digging sand: a destructible sprite of 16 × 16 units at 32 pixels per unit (a 512 × 512
// mask, 8 × 8 chunks of 64 pixels).
//
//   BM_StampAndRebuild  one round stamp of 1 unit (a dig-drag hole) plus the rebuild of the chunk
//                       colliders it changed, timed alone (a world step between stamps, untimed, as
//                       a frame has); counters: the median stamp, chunks rebuilt and pixels changed.
//   BM_DigFrame         a whole frame of a dig drag with 40 coins resting on the sand: a stamp, one
//                       physics step of 0.02 s (World::Step) and drawing to a 720 × 1280 software
//                       canvas; counters: medians of the frame and its parts, and the 16.7 ms budget.
//   BM_RawCoinsStep     the comparison: raw Box2D stepping the same 40 coins on a plain box, no sand.
//
// The sand is healed back (untimed) whenever a drag has dug it through, and the frame scene rebuilt,
// so every timed stamp cuts fresh sand.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/platform/destructible_sprite.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 0.02f;
constexpr int kCoins = 40;
constexpr float kCoinRadius = 0.2f;
constexpr double kBudgetMs = 1000.0 / 60.0;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Art {
  test_support::TempAssets assets;
  Art() {
    assets.Write("Resources/Sprites/Sand.svg", test_support::FlatSvg(128, 128, "#c89650"));
    assets.Write("Resources/Sprites/Coin.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64"><circle cx="32" cy="32" r="30" )"
                 R"(fill="#f2c230" stroke="#a07810" stroke-width="4"/></svg>)");
    assets.Write("Resources/Stamps/Circle.svg",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128"><circle cx="64" cy="64" r="64" fill="#fff"/></svg>)");
    assets.Write("Resources/Stamps/Square.svg", test_support::FlatSvg(128, 128, "#ffffff"));
  }
};

engine::DestructibleSprite* MakeSand(engine::World& w) {
  auto* obj = w.CreateObject("Sand");
  obj->SetActive(false);
  obj->SetLayer(12);
  auto* s = obj->AddComponent<engine::DestructibleSprite>();
  s->sprite = "Sprites/Sand";
  s->size = {16, 16};
  s->pixelsPerUnit = 32;
  s->cutEdgeColor = {0.35f, 0.2f, 0.05f, 0.6f};
  obj->SetActive(true);
  return s;
}

// A drag across the sand's upper half, a hole every 0.35 units (a finger at speed), row by row.
glm::vec2 DragPoint(int i) {
  constexpr int kPerRow = 40;
  const int row = (i / kPerRow) % 12, col = i % kPerRow;
  const float x = -7 + 0.35f * static_cast<float>(row % 2 ? kPerRow - 1 - col : col);
  return {x, 6.5f - 0.9f * static_cast<float>(row)};
}
constexpr int kDragLength = 40 * 12;

void Heal(engine::DestructibleSprite* s) { s->Paint(engine::PaintMode::Heal, "Stamps/Square", {{0, 0}, {17, 17}, 0}); }

void BM_StampAndRebuild(benchmark::State& state) {
  engine::SetLogToStderr(false);
  Art art;
  engine::World world;
  auto* sand = MakeSand(world);
  int i = 0;
  double rebuilt = 0, pixels = 0, stamps = 0;
  std::vector<double> times;
  for (auto _ : state) {
    if (i == kDragLength) {
      Heal(sand);
      i = 0;
    }
    const auto t0 = Clock::now();
    const int changed = sand->Paint(engine::PaintMode::Cut, "Stamps/Circle", {DragPoint(i++), {1, 1}, 0});
    const auto t1 = Clock::now();
    benchmark::DoNotOptimize(changed);
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    times.push_back(Ms(t1 - t0));
    pixels += changed;
    rebuilt += static_cast<double>(sand->lastRebuiltChunks().size());
    ++stamps;
    // The frame between two stamps (untimed): the physics step takes the new fixtures in.
    world.Step(kDt);
  }
  state.counters["median_ms"] = Median(times);
  state.counters["chunks_rebuilt"] = rebuilt / std::max(1.0, stamps);
  state.counters["pixels_changed"] = pixels / std::max(1.0, stamps);
  state.counters["mask_px"] = sand->maskWidth() * sand->maskHeight();
}
BENCHMARK(BM_StampAndRebuild)->UseManualTime()->Unit(benchmark::kMicrosecond);

struct DigScene {
  std::unique_ptr<engine::World> world;
  engine::DestructibleSprite* sand = nullptr;
  std::vector<engine::SceneObject*> coins;

  DigScene() : world(std::make_unique<engine::World>(std::make_unique<engine::ManualClock>())) {
    auto* cam = world->CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform().SetPosition({0, 0, -10});
    cam->AddComponent<engine::Camera>()->SetOrthographicSize(8);
    sand = MakeSand(*world);
    for (int k = 0; k < kCoins; ++k) {
      auto* c = world->CreateObject("Coin");
      c->transform().SetPosition({-6.5f + 0.33f * static_cast<float>(k), 8.5f + 0.1f * static_cast<float>(k % 3), 0});
      c->AddComponent<engine::Rigidbody2D>()->SetMass(0.1f);
      c->AddComponent<engine::CircleCollider2D>()->SetRadius(kCoinRadius);
      auto* r = c->AddComponent<engine::SpriteRenderer>();
      r->sprite = "Sprites/Coin";
      r->drawMode = engine::SpriteDrawMode::Sliced;
      r->size = {2 * kCoinRadius, 2 * kCoinRadius};
      coins.push_back(c);
    }
    for (int k = 0; k < 100; ++k) world->Step(kDt);  // the coins settle on the sand
  }
};

void BM_DigFrame(benchmark::State& state) {
  engine::SetLogToStderr(false);
  Art art;
  engine::SoftwareCanvas canvas(720, 1280);
  auto renderer = std::make_unique<engine::Renderer>(canvas.renderer());
  auto scene = std::make_unique<DigScene>();
  renderer->Draw(*scene->world);  // rasterise once before timing
  std::vector<double> total, stamp, step, draw;
  int i = 0;
  for (auto _ : state) {
    if (i == kDragLength / 2) {
      state.PauseTiming();
      scene.reset();  // one World at a time
      renderer = std::make_unique<engine::Renderer>(canvas.renderer());
      scene = std::make_unique<DigScene>();
      renderer->Draw(*scene->world);
      i = 0;
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    scene->sand->Paint(engine::PaintMode::Cut, "Stamps/Circle", {DragPoint(i++) + glm::vec2(0, -2), {1, 1}, 0});
    const auto t1 = Clock::now();
    scene->world->Step(kDt);  // one fixed step each frame: the heavier of a 60 Hz frame's two cases
    const auto t2 = Clock::now();
    renderer->Draw(*scene->world);
    const auto t3 = Clock::now();
    total.push_back(Ms(t3 - t0));
    stamp.push_back(Ms(t1 - t0));
    step.push_back(Ms(t2 - t1));
    draw.push_back(Ms(t3 - t2));
  }
  state.counters["frame_ms"] = Median(total);
  state.counters["stamp_ms"] = Median(stamp);
  state.counters["step_ms"] = Median(step);
  state.counters["draw_ms"] = Median(draw);
  state.counters["budget_ms"] = kBudgetMs;
  state.counters["of_budget"] = Median(total) / kBudgetMs;
  int resting = 0;
  for (auto* c : scene->coins)
    if (c->IsAlive() && c->transform().position().y > -8) ++resting;
  state.counters["coins_on_sand"] = resting;
}
BENCHMARK(BM_DigFrame)->Unit(benchmark::kMillisecond);

// The same 40 coins on a plain static box in a bare b2World: what the physics costs without the sand.
void BM_RawCoinsStep(benchmark::State& state) {
  b2World world({0, -9.81f});
  b2BodyDef groundDef;
  groundDef.position = {0, -4};
  b2Body* ground = world.CreateBody(&groundDef);
  b2PolygonShape box;
  box.SetAsBox(8, 8);
  ground->CreateFixture(&box, 0);
  std::vector<b2Body*> coins;
  for (int k = 0; k < kCoins; ++k) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position = {-6.5f + 0.33f * static_cast<float>(k), 8.5f + 0.1f * static_cast<float>(k % 3)};
    b2Body* b = world.CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = kCoinRadius;
    b2FixtureDef fd;
    fd.shape = &circle;
    fd.density = 0.1f / (b2_pi * kCoinRadius * kCoinRadius);
    fd.friction = 0.4f;
    b->CreateFixture(&fd);
    coins.push_back(b);
  }
  for (int k = 0; k < 100; ++k) world.Step(kDt, 8, 3);
  for (auto _ : state) {
    // Keep them awake, as coins on sand being dug are.
    for (b2Body* b : coins) b->SetAwake(true);
    world.Step(kDt, 8, 3);
  }
  state.counters["budget_ms"] = kBudgetMs;
}
BENCHMARK(BM_RawCoinsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
