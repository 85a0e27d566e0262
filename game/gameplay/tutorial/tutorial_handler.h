#pragma once
// A stage's guided tutorial. Only what the stage calls is here.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::TutorialHandler {

class TutorialHandler : public engine::Behaviour {
 public:
  // The hand picture; a UI image once the UI layer exists.
  engine::Ref<engine::Behaviour> img_hand;

  virtual void OnStart() {}

  static void Reflect(engine::Fields<TutorialHandler>& f) {}
};

}  // namespace Spanfolk::Gameplay::TutorialHandler
