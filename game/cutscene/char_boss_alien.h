#pragma once
// The alien of the last story. The animation names are fields, set on the scene object.
#include <string>

#include "game/cutscene/character_base.h"

namespace Spanfolk::Cutscene {

class CharBossAlien : public CharacterBase {
 public:
  std::string roar = "roar";
  std::string idle = "idle";
  std::string run_kiddnap = "run_kiddnap";
  std::string fall_down = "fall_down";

  void PlayRoar() { SetAnimation(roar, true); }
  void PlayIdle() { SetAnimation(idle, true); }
  void PlayRunKiddnap() { SetAnimation(run_kiddnap, true); }
  void PlayFallDown() { SetAnimation(fall_down, false); }

  static void Reflect(engine::Fields<CharBossAlien>& f) {
    CharacterBase::Reflect(f);
    f.Field("roar", &CharBossAlien::roar).Field("idle", &CharBossAlien::idle).Field("run_kiddnap", &CharBossAlien::run_kiddnap).Field("fall_down", &CharBossAlien::fall_down);
  }
};

}  // namespace Spanfolk::Cutscene
