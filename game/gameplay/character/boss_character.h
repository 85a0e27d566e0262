#pragma once
// The boss of a boss level: idle beside his captive until the hero's swing, then dies.
#include <string>

#include "game/gameplay/character/npc.h"

namespace Spanfolk::Gameplay::Character {

class BossCharacter : public NPC {
 public:
  std::string idle = "idle";
  std::string die = "die";

  void PlayIdle() { SetAnimation(idle, true); }
  void PlayDie() { SetAnimation(die, false); }

  static void Reflect(engine::Fields<BossCharacter>& f) {
    ReflectBase(f);
    f.Field("idle", &BossCharacter::idle).Field("die", &BossCharacter::die);
  }
};

}  // namespace Spanfolk::Gameplay::Character
