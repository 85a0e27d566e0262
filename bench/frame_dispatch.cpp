// Cost of one frame's lifecycle dispatch over many live behaviours.
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

struct Counter : engine::Behaviour {
  int updates = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++updates; }
};

void BM_FrameDispatch(benchmark::State& state) {
  engine::World world(std::make_unique<engine::ManualClock>());
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.CreateObject("o")->AddComponent<Counter>();
  world.Step(0);  // start calls
  // One fixed step per frame: the 0.02 s the game's physics runs at.
  for (auto _ : state) world.Step(0.02f);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FrameDispatch)->Arg(1000)->Arg(10000);

void BM_InstantiateTree(benchmark::State& state) {
  engine::World world(std::make_unique<engine::ManualClock>());
  auto* root = world.CreateObject("Stage");
  for (int i = 0; i < 50; ++i) world.CreateObject("Point", &root->transform())->AddComponent<Counter>();
  root->SetActive(false);
  for (auto _ : state) {
    auto* copy = world.Instantiate(*root);
    world.DestroyImmediate(copy);
  }
}
BENCHMARK(BM_InstantiateTree);

}  // namespace

BENCHMARK_MAIN();
