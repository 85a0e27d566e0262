#pragma once
// The frame-rate keeper: one object for the whole run that asks the engine for 60 frames per second.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Home::GameManager {

class GameManager : public engine::Behaviour {
 public:
  static constexpr int kTargetFrameRate = 60;
  static inline engine::Ref<GameManager> Instance;

  void Awake() override;
  static void Reflect(engine::Fields<GameManager>&) {}
};

}  // namespace Spanfolk::Home::GameManager
