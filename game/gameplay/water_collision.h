#pragma once
// A trigger in a stage's water: the hero (or his ragdoll) landing in it splashes, once per attempt.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

class WaterCollision : public engine::Behaviour {
 public:
  static constexpr float kSplashGap = 0.3f;

  bool hasPlayed = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
  // The hero's Restart: the next attempt splashes again.
  void Restart() { hasPlayed = false; }

  static void Reflect(engine::Fields<WaterCollision>&) {}

 private:
  void Splash();
};
