#pragma once
// Authored lists of stages and of level templates; no operation reads them.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class BridgeController;

class StageManager : public engine::Behaviour {
 public:
  std::vector<engine::Ref<BridgeController>> allBridgeStage;

  static void Reflect(engine::Fields<StageManager>& f);  // in stage_manager.cpp, where BridgeController is complete
};

}  // namespace Spanfolk::Gameplay

class LevelData : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::SceneObject>> levels;

  static void Reflect(engine::Fields<LevelData>& f) { f.Field("levels", &LevelData::levels); }
};
