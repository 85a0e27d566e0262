/*
 * Registers StageManager and LevelData as components, and reflects the stage list where
 * BridgeController is a complete type.
 */
#include "game/data/stage_manager.h"

#include "engine/core/world.h"
#include "game/gameplay/bridge_controller.h"

namespace Spanfolk::Gameplay {

void StageManager::Reflect(engine::Fields<StageManager>& f) { f.Field("allBridgeStage", &StageManager::allBridgeStage); }

SPANFOLK_REGISTER_COMPONENT(StageManager);

}  // namespace Spanfolk::Gameplay

SPANFOLK_REGISTER_COMPONENT(LevelData);
