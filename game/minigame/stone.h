#pragma once
// A stone: a marker the boss reacts to.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::MiniGame {

class Stone : public engine::Behaviour {
 public:
  void Hit() {}

  static void Reflect(engine::Fields<Stone>&) {}
};

}  // namespace Spanfolk::MiniGame
