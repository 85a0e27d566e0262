#pragma once
// Particle effects of our own: a burst (and optionally a steady rate) of particles that fly from the
// object, fall with gravity, and change colour and size over their life (confetti, smoke, splashes).
// Simulated in game time during the per-frame calls; the renderer draws them as tinted sprites (or
// plain squares without a sprite).
//
//   auto* fx = obj->AddComponent<engine::ParticleSystem>();
//   fx->burstCount = 40; fx->startSpeed = {3, 6}; fx->gravity = 9.8f; fx->Play();
#include <cstdint>
#include <glm/glm.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class ParticleSystem : public Behaviour {
 public:
  struct Particle {
    glm::vec2 position{0};  // world
    glm::vec2 velocity{0};
    float rotation = 0;     // degrees
    float spin = 0;         // degrees per second
    float age = 0;
    float lifetime = 1;
    glm::vec4 tint{1};      // per-particle start colour (one of startColors)
  };

  std::string sprite;                 // empty: a plain square
  int burstCount = 20;                // emitted at once by Play()
  float rate = 0;                     // particles per second while playing, after the burst
  float duration = 1;                 // seconds the rate emits; the burst alone ignores it
  bool playOnAwake = false;
  glm::vec2 lifetime{0.8f, 1.2f};     // random range, seconds
  glm::vec2 startSpeed{2, 4};         // random range, world units per second
  float direction = 90;               // degrees, 0 = +x
  float spread = 360;                 // full cone angle, degrees
  float gravity = 0;                  // world units per second², downwards
  glm::vec2 spinRange{0, 0};          // random spin, degrees per second
  glm::vec2 startRotation{0, 360};    // random starting turn, degrees
  std::vector<glm::vec4> startColors{{1, 1, 1, 1}};  // each particle picks one
  glm::vec4 endColor{1, 1, 1, 0};     // multiplied in by the end of life
  float startSize = 0.2f;             // world units
  float endSize = 0.2f;
  int maxParticles = 500;
  std::string sortingLayerName = "HighLine";
  int sortingOrder = 0;

  void Play();
  void Stop();  // stops emitting; live particles finish their lives
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  const std::vector<Particle>& particles() const { return particles_; }
  // A particle's colour and size now.
  glm::vec4 ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

  // Advances every particle by `dt` seconds (the per-frame call uses the frame's game time).
  void Simulate(float dt);

  void Start() override;
  void Update() override;

  static void Reflect(Fields<ParticleSystem>& f) {
    f.Field("sprite", &ParticleSystem::sprite)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("rate", &ParticleSystem::rate)
        .Field("duration", &ParticleSystem::duration)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("lifetime", &ParticleSystem::lifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("direction", &ParticleSystem::direction)
        .Field("spread", &ParticleSystem::spread)
        .Field("gravity", &ParticleSystem::gravity)
        .Field("spinRange", &ParticleSystem::spinRange)
        .Field("startRotation", &ParticleSystem::startRotation)
        .Field("startColors", &ParticleSystem::startColors)
        .Field("endColor", &ParticleSystem::endColor)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("endSize", &ParticleSystem::endSize)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("sortingLayerName", &ParticleSystem::sortingLayerName)
        .Field("sortingOrder", &ParticleSystem::sortingOrder);
  }

 private:
  void Emit(int count);
  float Uniform(glm::vec2 range);

  std::vector<Particle> particles_;
  bool playing_ = false;
  float playedFor_ = 0;
  float owed_ = 0;  // fractional particles of the steady rate
};

}  // namespace engine
