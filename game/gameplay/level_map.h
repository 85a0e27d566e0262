#pragma once
// The root of a level template: the level's bridge stages in play order and the level's flags.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/gameplay/bridge_controller.h"

namespace Spanfolk::Gameplay {

class LevelMap : public engine::Behaviour {
 public:
  std::vector<engine::Ref<BridgeController>> bridgeStages;
  // Authored marker; the hero's spawn is derived from the first stage instead.
  engine::Ref<engine::SceneObject> spawnPos;
  bool isBossLevel = false;
  bool hasStoryNext = false;

  static void Reflect(engine::Fields<LevelMap>& f) {
    f.Field("bridgeStages", &LevelMap::bridgeStages)
        .Field("spawnPos", &LevelMap::spawnPos)
        .Field("isBossLevel", &LevelMap::isBossLevel)
        .Field("hasStoryNext", &LevelMap::hasStoryNext);
  }
};

}  // namespace Spanfolk::Gameplay
