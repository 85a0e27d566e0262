#include "game/gameplay/gameplay_controller.h"

#include "engine/core/world.h"
#include "game/gameplay/bridge_controller.h"

namespace Spanfolk::Gameplay {

void GameplayController::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
}

void GameplayController::SetCurrentBridgeController(BridgeController* stage) { _currentBridgeController = stage; }

void GameplayController::SetBridgeBreak(bool v) {
  _bridgeBreak = v;
  if (v) BridgeBreak();
}

SPANFOLK_REGISTER_COMPONENT(GameplayController);

}  // namespace Spanfolk::Gameplay
