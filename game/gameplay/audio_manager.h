#pragma once
// Gameplay sound. Only the identifiers and the calls the bridge model makes are here.
#include <cstdint>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

enum class SoundID : int32_t {
  BRIDGE_WALKING = 0,
  CHARACTER_FALL_SCREAM = 1,
  PASS_BRIDGE_CELEBRATE = 2,
  WINNING_ENDCARD = 3,
  WOOD_IN = 4,
  WOOD_SELECT = 5,
  WOOD_TAKE_TO_FIELD = 6,
  WOOD_CREEK = 7,
  WOOD_BREAK = 8,
  PORTAL_IN = 9,
  PORTAL_OUT = 10,
  GET_REWARD = 11,
  TREASURY_COLLIDER = 12,
  BOSS_SCREAM = 13,
  WATER_SPLASH = 14,
  ALLIGATOR_ROAR = 15,
  ATTACK_BASEBALL = 16,
  ATTACK_HIT = 17,
  PASS_TEXT_CELEBRATE = 18,
  WOOD_TAKE_OUT = 19,
  CHARACTER_SAD = 20,
};

class AudioManager : public engine::Behaviour {
 public:
  static inline engine::Ref<AudioManager> Instance;

  void Awake() override;
  virtual void PlaySound(SoundID soundID, float volumeMutiplier = 1) {}

  static void Reflect(engine::Fields<AudioManager>& f) {}
};

}  // namespace Spanfolk::Gameplay
