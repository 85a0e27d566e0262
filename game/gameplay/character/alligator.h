#pragma once
// The alligator in a stage's water. Only the type the stage refers to is here.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::Character {

class Alligator : public engine::Behaviour {
 public:
  static void Reflect(engine::Fields<Alligator>& f) {}
};

}  // namespace Spanfolk::Gameplay::Character
