// Particle effects and trails as simulated in game time.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"

namespace {

// Steps particle systems and a trail by hand in 0.02 s ticks and checks their state against simple
// arithmetic, without drawing anything. The particle tests set the fields, call Play and then
// Simulate directly, while the trail and template tests go through World::Step, which runs the
// components.
TEST(ParticleSystem, BurstFallsFadesShrinksAndDiesAtTheEndOfItsLife) {
  engine::World w(std::make_unique<engine::ManualClock>());
  auto* obj = w.CreateObject("Fx");
  obj->transform().SetPosition({2, 3, 0});
  auto* fx = obj->AddComponent<engine::ParticleSystem>();
  fx->burstCount = 30;
  fx->startSpeed = {4, 4};
  fx->direction = 90;
  fx->spread = 0;
  fx->gravity = 10;
  fx->lifetime = {1, 1};
  fx->startColors = {{1, 0.5f, 0, 1}};
  fx->endColor = {1, 1, 1, 0};
  fx->startSize = 0.4f;
  fx->endSize = 0;
  // The settings come first because the burst is emitted inside Play itself: the 30 particles are
  // counted before any Simulate call.
  fx->Play();
  ASSERT_EQ(fx->particles().size(), 30u);
  for (int i = 0; i < 25; ++i) fx->Simulate(0.02f);  // half a life
  // Refers into the live particle list, so it is read before the later steps empty that list.
  const auto& p = fx->particles().front();
  EXPECT_NEAR(p.position.x, 2, 1e-4f);
  EXPECT_NEAR(p.position.y, 3 + 4 * 0.5f - 0.5f * 10 * 0.25f, 0.15f);  // up, slowing under gravity
  EXPECT_LT(p.velocity.y, 0.0f + 4 - 10 * 0.5f + 0.01f);
  EXPECT_NEAR(fx->ColorOf(p).a, 0.5f, 0.02f);
  // Green starts at 0.5 and ends at 1, yet 0.5 is expected at half life, not the midpoint 0.75:
  // the end colour acts as a multiplier faded in from white.
  EXPECT_NEAR(fx->ColorOf(p).g, 0.5f * 1, 0.02f);
  EXPECT_NEAR(fx->SizeOf(p), 0.2f, 0.01f);
  // 51 steps in total make 1.02 s, one step past the lifetime, so rounding in the summed time
  // can't keep a particle alive.
  for (int i = 0; i < 26; ++i) fx->Simulate(0.02f);
  EXPECT_TRUE(fx->particles().empty());
  EXPECT_FALSE(fx->isAlive());
}

TEST(ParticleSystem, RateEmitsForItsDurationWithinTheCap) {
  engine::World w(std::make_unique<engine::ManualClock>());
  auto* fx = w.CreateObject("Smoke")->AddComponent<engine::ParticleSystem>();
  fx->burstCount = 0;
  fx->rate = 50;
  fx->duration = 1;
  // Longer than the two simulated seconds, so no particle dies and the count equals what was
  // emitted: 50 per second for 1 second.
  fx->lifetime = {10, 10};
  fx->Play();
  for (int i = 0; i < 100; ++i) fx->Simulate(0.02f);  // two seconds
  EXPECT_NEAR(static_cast<int>(fx->particles().size()), 50, 1);
  EXPECT_FALSE(fx->isPlaying());

  // Drops the particles still alive from the first run, so the next count comes from the new burst
  // alone.
  fx->Clear();
  fx->maxParticles = 10;
  fx->burstCount = 1000;
  fx->Play();
  EXPECT_EQ(fx->particles().size(), 10u);
}

TEST(TrailRenderer, KeepsPointsForItsTimeAndOnlyWhereTheObjectMoved) {
  engine::World w(std::make_unique<engine::ManualClock>());
  auto* obj = w.CreateObject("Trail");
  auto* trail = obj->AddComponent<engine::TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 0.1f;
  for (int i = 0; i < 10; ++i) {
    obj->transform().SetPosition({i * 0.5f, 0, 0});
    w.Step(0.02f);
  }
  // Each move of 0.5 exceeds the minimum distance of 0.1, and the ten steps last only 0.2 s of the
  // 0.5 s a point is kept.
  ASSERT_EQ(trail->points().size(), 10u);
  EXPECT_EQ(trail->points().back().position, glm::vec3(4.5f, 0, 0));
  for (int i = 0; i < 10; ++i) w.Step(0.02f);  // standing still: no new points
  EXPECT_LE(trail->points().size(), 11u);
  for (int i = 0; i < 30; ++i) w.Step(0.02f);  // 0.8 s later only the point that follows the object is left
  ASSERT_EQ(trail->points().size(), 1u);
  EXPECT_EQ(trail->points().back().position, glm::vec3(4.5f, 0, 0));
  trail->SetEnabled(false);
  trail->SetEnabled(true);
  EXPECT_TRUE(trail->points().empty());
}

}  // namespace

namespace {

// The shipped effect templates load, play on creation and stay within their caps.
TEST(EffectTemplates, ConfettiSmokeAndSplashPlayWhenCreated) {
  engine::World w(std::make_unique<engine::ManualClock>());
  for (const char* path : {"Effects/Confetti", "Effects/Smoke", "Effects/Splash"}) {
    SCOPED_TRACE(path);
    engine::SceneObject* tpl = w.assets().Load(path);
    ASSERT_TRUE(tpl);
    engine::SceneObject* fx = w.Instantiate(*tpl);
    w.Step(0.02f);  // start: plays on awake
    auto* ps = fx->GetComponent<engine::ParticleSystem>();
    ASSERT_TRUE(ps);
    // Equality needs the whole burst to fit under the cap, with no particle added or lost in the
    // first step.
    EXPECT_EQ(static_cast<int>(ps->particles().size()), ps->burstCount);
    // Four seconds of game time, by which each template must have stopped emitting and lost its
    // last particle.
    for (int i = 0; i < 200; ++i) w.Step(0.02f);
    EXPECT_FALSE(ps->isAlive());
  }
}

}  // namespace
