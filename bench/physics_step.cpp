// Cost of the physics step on a live stage: a braced bridge of 30 road planks and 29 struts (59
// pieces, 118 hinges, 29 points) on the game's templates with the walker crossing it, stepped through
// the engine (World::Step: fixed-step calls, body <-> transform sync, Box2D, break checks,
// notifications) against raw Box2D stepping a copy of the same bodies, fixtures and joints in a
// plain b2World. The stage is rebuilt every kStepsPerStage steps, outside the timing.
//
// BM_StageStep_SideBySide is the comparison: both in one run, a step of each in turn, with the
// per-step times (engine_us, raw_us) and their ratio as counters. The others time each on its own,
// and the engine's physics system without the rest of the frame.
#include <benchmark/benchmark.h>

#include <box2d/box2d.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "tools/bridge_span.h"

namespace {

constexpr int kPlanks = 30;
constexpr int kStepsPerStage = 1000;  // 20 s: the walker is still on the bridge
constexpr float kDt = 0.02f;

struct LiveStage {
  std::unique_ptr<engine::World> world;
  bridge_span::Span span;

  LiveStage() : world(std::make_unique<engine::World>()) {
    span = bridge_span::Build(*world, kPlanks, /*braced=*/true, {});
    for (int i = 0; i < 10; ++i) world->Step(kDt);
    bridge_span::GoLive(span);
    world->Step(kDt);  // hinges built, the walker set off
  }
};

// A copy of the engine's Box2D world, with the layer matrix as fixture filters.
struct RawCopy {
  std::unique_ptr<b2World> world;
  b2Body* walker = nullptr;
  float speed = 2;
  int velocityIterations = 8, positionIterations = 3, subSteps = 1;

  explicit RawCopy(LiveStage& live) {
    auto& physics = live.world->GetSystem<engine::PhysicsWorld2D>();
    b2World& src = physics.box2d();
    world = std::make_unique<b2World>(src.GetGravity());
    std::map<const b2Body*, b2Body*> bodies;
    b2Body* heroBody = live.span.hero->GetComponent<engine::Rigidbody2D>()->body();
    speed = live.span.walker->speed;
    velocityIterations = physics.velocityIterations();
    positionIterations = physics.positionIterations();
    subSteps = physics.subSteps();
    // Created in the original's creation order (Box2D lists the newest first), so that the copy's
    // lists, islands and solver order are the original's.
    std::vector<b2Body*> srcBodies;
    for (b2Body* b = src.GetBodyList(); b; b = b->GetNext()) srcBodies.push_back(b);
    for (auto it = srcBodies.rbegin(); it != srcBodies.rend(); ++it) {
      b2Body* b = *it;
      b2BodyDef def;
      def.type = b->GetType();
      def.position = b->GetPosition();
      def.angle = b->GetAngle();
      def.linearVelocity = b->GetLinearVelocity();
      def.angularVelocity = b->GetAngularVelocity();
      def.linearDamping = b->GetLinearDamping();
      def.angularDamping = b->GetAngularDamping();
      def.gravityScale = b->GetGravityScale();
      def.fixedRotation = b->IsFixedRotation();
      def.enabled = b->IsEnabled();
      def.awake = b->IsAwake();
      def.allowSleep = b->IsSleepingAllowed();
      b2Body* copy = world->CreateBody(&def);
      bodies[b] = copy;
      if (b == heroBody) walker = copy;
      std::vector<b2Fixture*> fixtures;
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
      for (auto fit = fixtures.rbegin(); fit != fixtures.rend(); ++fit) {
        b2Fixture* f = *fit;
        auto* collider = reinterpret_cast<engine::Collider2D*>(f->GetUserData().pointer);
        b2FixtureDef fd;
        fd.shape = f->GetShape();
        fd.density = 0;
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.isSensor = f->IsSensor();
        if (collider) {
          const int layer = collider->gameObject().layer();
          fd.filter.categoryBits = static_cast<uint16>(1u << (layer & 15));
          fd.filter.maskBits = static_cast<uint16>(physics.GetLayerCollisionMask(layer) & 0xFFFF);
        }
        copy->CreateFixture(&fd);
      }
      if (b->GetType() == b2_dynamicBody) {
        b2MassData md;
        b->GetMassData(&md);
        copy->SetMassData(&md);
      }
    }
    std::vector<b2Joint*> srcJoints;
    for (b2Joint* j = src.GetJointList(); j; j = j->GetNext()) srcJoints.push_back(j);
    for (auto it = srcJoints.rbegin(); it != srcJoints.rend(); ++it) {
      b2Joint* j = *it;
      if (j->GetType() != e_revoluteJoint) continue;
      auto* r = static_cast<b2RevoluteJoint*>(j);
      b2RevoluteJointDef def;
      def.bodyA = bodies[r->GetBodyA()];
      def.bodyB = bodies[r->GetBodyB()];
      def.localAnchorA = r->GetLocalAnchorA();
      def.localAnchorB = r->GetLocalAnchorB();
      def.referenceAngle = r->GetReferenceAngle();
      def.collideConnected = r->GetCollideConnected();
      world->CreateJoint(&def);
    }
  }

  void Step() {
    if (walker) walker->SetLinearVelocity({speed, walker->GetLinearVelocity().y});
    for (int i = 0; i < subSteps; ++i)
      world->Step(kDt / static_cast<float>(subSteps), velocityIterations, positionIterations);
  }
};

void Report(benchmark::State& state, LiveStage& live) {
  auto& physics = live.world->GetSystem<engine::PhysicsWorld2D>();
  state.counters["bodies"] = static_cast<double>(physics.box2d().GetBodyCount());
  state.counters["joints"] = static_cast<double>(physics.box2d().GetJointCount());
  state.counters["contacts"] = static_cast<double>(physics.box2d().GetContactCount());
}

// Times `step` on a live stage, building a fresh one (untimed) every kStepsPerStage steps.
template <class Step>
std::unique_ptr<LiveStage> TimeSteps(benchmark::State& state, Step step) {
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      live.reset();  // one World at a time
      live = std::make_unique<LiveStage>();
      steps = 0;
      state.ResumeTiming();
    }
    step(*live);
  }
  return live;
}

void BM_StageStep_Engine(benchmark::State& state) {
  auto live = TimeSteps(state, [](LiveStage& l) { l.world->Step(kDt); });
  Report(state, *live);
}
BENCHMARK(BM_StageStep_Engine)->Unit(benchmark::kMicrosecond);

// The engine's physics system alone (no behaviours, no frame loop).
void BM_StageStep_PhysicsSystemOnly(benchmark::State& state) {
  TimeSteps(state, [](LiveStage& l) {
    l.span.walker->FixedUpdate();
    l.world->GetSystem<engine::PhysicsWorld2D>().FixedStep(kDt);
  });
}
BENCHMARK(BM_StageStep_PhysicsSystemOnly)->Unit(benchmark::kMicrosecond);

void BM_StageStep_RawBox2D(benchmark::State& state) {
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  auto raw = std::make_unique<RawCopy>(*live);
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      raw.reset();
      live.reset();  // one World at a time
      live = std::make_unique<LiveStage>();
      raw = std::make_unique<RawCopy>(*live);
      steps = 0;
      state.ResumeTiming();
    }
    raw->Step();
  }
  Report(state, *live);
}
BENCHMARK(BM_StageStep_RawBox2D)->Unit(benchmark::kMicrosecond);

// Both in one run, a step of each in turn, so that they meet the same machine state: the figures to
// compare are the counters engine_us and raw_us (per step) and their ratio.
void BM_StageStep_SideBySide(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::SetLogToStderr(false);
  auto live = std::make_unique<LiveStage>();
  auto raw = std::make_unique<RawCopy>(*live);
  double engineSeconds = 0, rawSeconds = 0;
  int steps = 0;
  for (auto _ : state) {
    if (++steps == kStepsPerStage) {
      state.PauseTiming();
      raw.reset();
      live.reset();
      live = std::make_unique<LiveStage>();
      raw = std::make_unique<RawCopy>(*live);
      steps = 0;
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    live->world->Step(kDt);
    const auto t1 = Clock::now();
    raw->Step();
    const auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineSeconds * 1e6 / n;
  state.counters["raw_us"] = rawSeconds * 1e6 / n;
  state.counters["ratio"] = rawSeconds > 0 ? engineSeconds / rawSeconds : 0;
  Report(state, *live);
}
BENCHMARK(BM_StageStep_SideBySide)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
