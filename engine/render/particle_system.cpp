/*
 * Emits particles from the object's position and ages them step by step until they expire. Play
 * sends out the burst, then each Simulate moves the live particles, removes the expired ones and
 * emits what the steady rate owes. Colour and size are not stored but worked out from age on
 * request.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/time/time.h"

namespace engine {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.0f;
constexpr int kHardMaxParticles = 10000;
}  // namespace

// The ends may come in either order. Equal ends return at once without advancing the shared random
// generator.
float ParticleSystem::Uniform(glm::vec2 range) {
  const float lo = std::min(range.x, range.y), hi = std::max(range.x, range.y);
  if (!(hi > lo)) return lo;
  // The World's one generator keeps effects reproducible in the headless player.
  std::uniform_real_distribution<float> d(lo, hi);
  return d(world().random());
}

void ParticleSystem::Start() {
  if (playOnAwake) Play();
}

// Restarts the clock and the owed fraction, but particles still alive stay and count towards the
// maximum.
void ParticleSystem::Play() {
  playing_ = true;
  playedFor_ = 0;
  owed_ = 0;
  Emit(burstCount);
}

void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Emit(int count) {
  const int cap = std::clamp(maxParticles, 0, kHardMaxParticles);
  count = std::clamp(count, 0, cap - static_cast<int>(particles_.size()));
  const glm::vec3 origin = transform().position();
  for (int i = 0; i < count; ++i) {
    Particle p;
    p.position = glm::vec2(origin);
    // The spread is centred on the direction: 90 with a spread of 60 gives angles from 60 to 120
    // degrees.
    const float angle = (direction + Uniform({-spread * 0.5f, spread * 0.5f})) * kDegToRad;
    p.velocity = glm::vec2(std::cos(angle), std::sin(angle)) * Uniform(startSpeed);
    p.spin = Uniform(spinRange);
    p.rotation = Uniform(startRotation);
    // The floor keeps the age / lifetime divisions below from dividing by zero.
    p.lifetime = std::max(Uniform(lifetime), 1e-3f);
    if (!startColors.empty()) {
      std::uniform_int_distribution<size_t> pick(0, startColors.size() - 1);
      p.tint = startColors[pick(world().random())];
    }
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  // Written this way round so that NaN is turned away along with zero and negative steps.
  if (!(dt > 0)) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    p.position += p.velocity * dt;
    p.rotation += p.spin * dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
  if (!playing_) return;
  playedFor_ += dt;
  if (rate > 0 && playedFor_ <= duration) {
    // Bounded, so an absurd rate from data cannot overflow the count below.
    owed_ = std::min(owed_ + rate * dt, static_cast<float>(kHardMaxParticles));
    // The fraction carries over: at rate 30 and steps of 1/60 s, 0.5 is owed per step, so about
    // every second step emits one.
    const int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    Emit(n);
  }
  if (playedFor_ >= duration) playing_ = false;
}

void ParticleSystem::Update() { Simulate(Time::deltaTime()); }

glm::vec4 ParticleSystem::ColorOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return p.tint * glm::mix(glm::vec4(1), endColor, t);
}

float ParticleSystem::SizeOf(const Particle& p) const {
  const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
  return startSize + (endSize - startSize) * t;
}

SPANFOLK_REGISTER_COMPONENT(ParticleSystem);

}  // namespace engine
