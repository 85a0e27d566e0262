#pragma once
// The alligator in a stage's water. Only the type the stage refers to and the call the falling hero
// makes are here.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {
class Transform;
}

namespace Spanfolk::Gameplay::Character {

class Alligator : public engine::Behaviour {
 public:
  // The hero drops towards the water: `target` is his position holder.
  virtual void OnStart(engine::Transform& target) {}

  static void Reflect(engine::Fields<Alligator>& f) {}
};

}  // namespace Spanfolk::Gameplay::Character
