// Loading and unloading many physics objects: N copies of the game's Anchor template (a static body),
// and N pinned points (a dynamic body with a circle collider and a hinge to the world), each made live,
// stepped once (joints are built in the step) and destroyed again, against raw Box2D creating and
// destroying the same bodies, fixtures and joints in a plain b2World in the same run.
//
// Counters: load_ms (copies made and stepped once), unload_ms (every copy destroyed and a step), raw_ms
// (the raw Box2D round trip) and ratio = (load + unload) / raw.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

glm::vec3 GridPosition(int i) { return {static_cast<float>(i % 1000) * 2.0f, static_cast<float>(i / 1000) * 2.0f, 0}; }

// The same objects in a plain b2World: created, stepped once, destroyed.
double RawRoundTrip(int n, bool pinned) {
  const auto t0 = Clock::now();
  {
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    std::vector<b2Body*> bodies;
    bodies.reserve(static_cast<size_t>(n));
    b2CircleShape circle;
    circle.m_radius = 0.2f;
    for (int i = 0; i < n; ++i) {
      b2BodyDef def;
      def.type = pinned ? b2_dynamicBody : b2_staticBody;
      glm::vec3 p = GridPosition(i);
      def.position.Set(p.x, p.y);
      b2Body* body = world.CreateBody(&def);
      if (pinned) {
        body->CreateFixture(&circle, 1.0f);
        b2RevoluteJointDef joint;
        joint.Initialize(body, ground, body->GetPosition());
        world.CreateJoint(&joint);
      }
      bodies.push_back(body);
    }
    world.Step(0.02f, 8, 3);
    // In an order unlike creation, as a scene unload meets them.
    for (size_t i = 0; i < bodies.size(); i += 2) world.DestroyBody(bodies[i]);
    for (size_t i = 1; i < bodies.size(); i += 2) world.DestroyBody(bodies[i]);
  }
  return Ms(t0, Clock::now());
}

void Run(benchmark::State& state, bool pinned) {
  engine::SetLogToStderr(false);
  const int n = static_cast<int>(state.range(0));
  double load = 0, unload = 0, raw = 0;
  for (auto _ : state) {
    engine::World world(std::make_unique<engine::ManualClock>());
    engine::SceneObject* original = nullptr;
    if (pinned) {
      original = world.CreateTemplateObject("Point", nullptr);
      original->AddComponent<engine::Rigidbody2D>();
      original->AddComponent<engine::CircleCollider2D>()->SetRadius(0.2f);
      original->AddComponent<engine::HingeJoint2D>();
    } else {
      original = world.assets().Load("Anchor");
    }
    if (!original) {
      state.SkipWithError("no template to copy");
      break;
    }
    std::vector<engine::SceneObject*> copies;
    copies.reserve(static_cast<size_t>(n));
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) copies.push_back(world.Instantiate(*original, GridPosition(i), {}));
    world.Step(0.02f);
    const auto t1 = Clock::now();
    // Destroyed the way the game does (deferred to the end of the frame), in an order unlike creation.
    for (size_t i = 0; i < copies.size(); i += 2) world.Destroy(copies[i]);
    for (size_t i = 1; i < copies.size(); i += 2) world.Destroy(copies[i]);
    world.Step(0.02f);
    const auto t2 = Clock::now();
    const double r = RawRoundTrip(n, pinned);
    load += Ms(t0, t1);
    unload += Ms(t1, t2);
    raw += r;
    state.SetIterationTime((Ms(t0, t2)) / 1000.0);
  }
  const double it = static_cast<double>(state.iterations());
  if (it > 0) {
    state.counters["load_ms"] = load / it;
    state.counters["unload_ms"] = unload / it;
    state.counters["raw_ms"] = raw / it;
    state.counters["ratio"] = raw > 0 ? (load + unload) / raw : 0;
  }
  engine::SetLogToStderr(true);
}

void BM_Anchors(benchmark::State& state) { Run(state, false); }
void BM_PinnedPoints(benchmark::State& state) { Run(state, true); }

BENCHMARK(BM_Anchors)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PinnedPoints)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
