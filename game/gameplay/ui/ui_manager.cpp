#include "game/gameplay/ui/ui_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/gameplay_controller.h"

namespace Spanfolk::Gameplay::UI {

namespace {
void SetActive(engine::Ref<engine::SceneObject>& obj, bool active) {
  if (obj && obj->activeSelf() != active) obj->SetActive(active);
}
}  // namespace

void UIManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
}

void UIManager::OnStartButton() {
  // The connectivity check comes first once the connectivity manager exists.
  GameplayController* gc = GameplayController::Instance.get();
  BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
  if (!stage) {
    engine::LogWarning("Start pressed without a current stage");
    return;
  }
  if (!stage->CheckRoad(false, false)) return;
  OnStart.Raise();
  TurnOffGameplayUI();
}

void UIManager::TurnOffGameplayUI() {
  SetActive(inventory, false);
  SetActive(btnGroupGameplay, false);
}

void UIManager::TurnOnGameplayUI() {
  SetActive(inventory, true);
  SetActive(btnGroupGameplay, true);
}

void UIManager::TurnOffAllGameplayBtn() {
  TurnOffGameplayUI();
  SetActive(btn_replay, false);
}

void UIManager::TurnOnAllGameplayBtn() {
  TurnOnGameplayUI();
  SetActive(btn_replay, true);
}

void UIManager::OnFinishBridge(int bridgeIndex) {
  if (bridgeIndex < 0 || bridgeIndex >= static_cast<int>(bridgeLevelFrame.size())) return;
  SetActive(bridgeLevelFrame[static_cast<size_t>(bridgeIndex)], true);
}

void UIManager::DisableRaycastTarget() { raycastTargetIsEnable = false; }

void UIManager::EnableRaycastTarget() { raycastTargetIsEnable = true; }

SPANFOLK_REGISTER_COMPONENT(UIManager);

}  // namespace Spanfolk::Gameplay::UI
