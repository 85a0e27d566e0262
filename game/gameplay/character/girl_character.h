#pragma once
// The captive of a boss level: sad until the boss is beaten, then she simply stops looking sad.
#include <string>

#include "game/gameplay/character/npc.h"

namespace Spanfolk::Gameplay::Character {

class GirlCharacter : public NPC {
 public:
  std::string idle = "idle";
  std::string sad = "sad";

  void PlayIdle() { SetAnimation(idle, true); }
  void PlaySad() { SetAnimation(sad, true); }
  void PlayHappy() { SetAnimation(idle, true); }

  static void Reflect(engine::Fields<GirlCharacter>& f) {
    ReflectBase(f);
    f.Field("idle", &GirlCharacter::idle).Field("sad", &GirlCharacter::sad);
  }
};

}  // namespace Spanfolk::Gameplay::Character
