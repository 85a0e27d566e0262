#pragma once
// What a blast or effect copy does besides setting off explosives: optionally cuts a crater into the
// sand with a Stamping of its own as it appears, and removes itself after its lifetime so that chains
// of blasts and firework trails do not pile up objects.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "game/minigame/stamping.h"

namespace Spanfolk::MiniGame {


class BlastEffect : public engine::Behaviour {
 public:
  float lifetime = 1.5f;
  engine::Ref<Stamping> crater;

  void Start() override;

  static void Reflect(engine::Fields<BlastEffect>& f) {
    f.Field("lifetime", &BlastEffect::lifetime).Field("crater", &BlastEffect::crater);
  }
};

}  // namespace Spanfolk::MiniGame
