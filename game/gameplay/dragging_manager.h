#pragma once
// Placement of pieces by touch. Only the part the pieces use is here: the break effect template.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class DraggingManager : public engine::Behaviour {
 public:
  static inline engine::Ref<DraggingManager> Instance;

  engine::Ref<engine::SceneObject> fxBreakRoad;

  void Awake() override;

  static void Reflect(engine::Fields<DraggingManager>& f) { f.Field("fxBreakRoad", &DraggingManager::fxBreakRoad); }
};

}  // namespace Spanfolk::Gameplay
