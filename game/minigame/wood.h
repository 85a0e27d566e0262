#pragma once
// A plank of a break-wood mini-game: a tap breaks an ordinary one into smoke; a metal one holds.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::MiniGame {

class Wood : public engine::Behaviour {
 public:
  bool isMetal = false;

  void BreakWood();
  // Planks broken since the process started (the headless player reports it).
  static inline int brokenCount = 0;

  static void Reflect(engine::Fields<Wood>& f) { f.Field("isMetal", &Wood::isMetal); }

 private:
  bool broken_ = false;
};

}  // namespace Spanfolk::MiniGame
