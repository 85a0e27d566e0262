/*
 * Gives story code one method per boss action, each passing a configurable animation name to the
 * base class's SetAnimation. Changing a name field affects the next call, not an animation already
 * requested.
 */
#pragma once
// The boss of the stories. The animation names are fields, set on the scene object.
#include <string>

#include "game/cutscene/character_base.h"

namespace Spanfolk::Cutscene {

class CharBoss : public CharacterBase {
 public:
  std::string run_ramming = "run_ramming";
  std::string run_kinapping = "run_kinapping";
  std::string laughing = "laughing";
  std::string walking_balloon = "walking_balloon";
  std::string die_fall = "die_fall";

  void PlayRamming() { SetAnimation(run_ramming, true); }
  void PlayKidnapping() { SetAnimation(run_kinapping, true); }
  void PlayLaughing() { SetAnimation(laughing, true); }
  void PlayWalkingBalloon() { SetAnimation(walking_balloon, true); }
  // Passes false where the other actions here pass true.
  void PlayDieFall() { SetAnimation(die_fall, false); }

  // The base fields are added first. The quoted keys must keep matching the names used in scene
  // data, spelling included.
  static void Reflect(engine::Fields<CharBoss>& f) {
    CharacterBase::Reflect(f);
    f.Field("run_ramming", &CharBoss::run_ramming).Field("run_kinapping", &CharBoss::run_kinapping).Field("laughing", &CharBoss::laughing).Field("walking_balloon", &CharBoss::walking_balloon).Field("die_fall", &CharBoss::die_fall);
  }
};

}  // namespace Spanfolk::Cutscene
