/*
 * Turns presses on the gameplay canvas into calls on the stage and the drag manager, and keeps the
 * controls in step with the game. A start press has to pass the current stage's road check before
 * OnStart is raised and the building controls hide. LateUpdate reads the drag and walk state
 * afresh to decide whether undo can be pressed and whether the fast-forward switch shows.
 * speeding_ records that the global time scale was raised here, so ResetSpeed and OnDestroy know
 * to put it back.
 */
#include "game/gameplay/ui/ui_manager.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/time/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/connectivity_manager.h"
#include "game/home/data_manager.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay::UI {

namespace {
void SetActive(engine::Ref<engine::SceneObject>& obj, bool active) {
  if (obj && obj->activeSelf() != active) obj->SetActive(active);
}
}  // namespace

void UIManager::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
}

void UIManager::Start() {
  CurrentBridge("LEVEL " + std::to_string(Home::GameManager::DataManager::CurrentLevel()));
  if (btn_undo) btn_undo->onClick.Subscribe(this, [this] { OnUndoButton(); });
  if (tgl_fastForward) {
    tgl_fastForward->SetIsOnWithoutNotify(false);
    tgl_fastForward->onValueChanged.Subscribe(this, [this](bool on) { OnFastForward(on); });
    // Hidden from the start; LateUpdate shows it once the hero walks.
    tgl_fastForward->gameObject().SetActive(false);
  }
}

void UIManager::OnDestroy() {
  // The time scale outlives the scene: leaving mid-walk must not leave the next scene fast.
  if (speeding_) engine::Time::SetTimeScale(1);
  if (Instance.get() == this) Instance = nullptr;
}

void UIManager::OnStartButton() {
  // Without a ConnectivityManager the check is skipped and the press goes on.
  if (auto* net = Home::GameManager::ConnectivityManager::Instance.get(); net && !net->HasInternet()) return;
  GameplayController* gc = GameplayController::Instance.get();
  BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
  if (!stage) {
    engine::LogWarning("Start pressed without a current stage");
    return;
  }
  // A road that fails the check leaves the controls up, so the player can go on building.
  if (!stage->CheckRoad(false, false)) return;
  OnStart.Raise();
  TurnOffGameplayUI();
}

void UIManager::OnStartRefused() {
  GameplayController* gc = GameplayController::Instance.get();
  BridgeController* stage = gc ? gc->currentBridgeController() : nullptr;
  // Only while building: a refusal during a walk or a replay has nothing to show.
  DraggingManager* dm = DraggingManager::Instance.get();
  // gc needs no check of its own: stage is non-null only if gc was.
  if (!stage || !dm || !dm->canDrag || gc->gameHold() || gc->bridgeBreak()) return;
  stage->CheckRoad(false, true);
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
  // An index with no frame is ignored, so a level may have more stages than markers.
  if (bridgeIndex < 0 || bridgeIndex >= static_cast<int>(bridgeLevelFrame.size())) return;
  SetActive(bridgeLevelFrame[static_cast<size_t>(bridgeIndex)], true);
}

void UIManager::ShowStageMarkers(int stages) {
  // Each marker is the parent of its lit frame; the row keeps the spacing the scene gave it.
  std::vector<engine::RectTransform*> markers;
  for (auto& frame : bridgeLevelFrame) {
    engine::Transform* parent = frame ? frame->transform().parent() : nullptr;
    auto* rect = parent ? parent->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (rect) markers.push_back(rect);
  }
  // The spacing is measured between two markers, so a shorter row is left as it is.
  if (markers.size() < 2) return;
  // Hidden markers are moved below as well, with the same gap, so measuring again on the next call
  // gives the same value.
  const float gap = markers[1]->anchoredPosition().x - markers[0]->anchoredPosition().x;
  // With 5 markers, 7 stages show 5 and 0 stages hide them all.
  const int shown = std::clamp(stages, 0, static_cast<int>(markers.size()));
  for (int i = 0; i < static_cast<int>(markers.size()); ++i) {
    engine::RectTransform& m = *markers[static_cast<size_t>(i)];
    m.gameObject().SetActive(i < shown);
    // Centres the shown markers on x = 0. With a gap of 100, 3 stages stand at -100, 0 and 100,
    // and 2 stages at -50 and 50.
    m.SetAnchoredPosition({(static_cast<float>(i) - (shown - 1) / 2.0f) * gap, m.anchoredPosition().y});
  }
}

void UIManager::CurrentBridge(const std::string& level) {
  if (currentLevel) currentLevel->SetText(level);
}

void UIManager::DisableRaycastTarget() {
  // The flag has to agree with the images: if it were false while they still took touches, this
  // would return without switching them off.
  if (!raycastTargetIsEnable) return;
  raycastTargetIsEnable = false;
  for (auto& img : raycastTargetButtons)
    if (img) img->raycastTarget = false;
}

void UIManager::EnableRaycastTarget() {
  if (raycastTargetIsEnable) return;
  raycastTargetIsEnable = true;
  for (auto& img : raycastTargetButtons)
    if (img) img->raycastTarget = true;
}

void UIManager::OnUndoButton() {
  if (DraggingManager* dm = DraggingManager::Instance.get()) dm->Undo();
}

void UIManager::OnFastForward(bool on) {
  speeding_ = on;
  engine::Time::SetTimeScale(on ? kFastForwardScale : 1.0f);
}

void UIManager::ResetSpeed() {
  // The time scale is written only if fast-forward raised it, so a call at normal speed leaves a
  // scale set elsewhere alone.
  if (speeding_) engine::Time::SetTimeScale(1);
  speeding_ = false;
  // Set without notifying, as the speed is already back and OnFastForward need not run again.
  if (tgl_fastForward) tgl_fastForward->SetIsOnWithoutNotify(false);
}

void UIManager::LateUpdate() {
  DraggingManager* dm = DraggingManager::Instance.get();
  // Undo needs building to be allowed, no piece in the hand and a step to take back.
  if (btn_undo) btn_undo->SetInteractable(dm && dm->canDrag && !dm->isDrag && dm->CanUndo());
  if (!tgl_fastForward) return;
  // The switch is there only while the hero walks a live bridge; when he stops (crossed, won, fell,
  // replayed) the game is back at normal speed.
  auto* hero = Character::CharacterController::Instance.get();
  GameplayController* gc = GameplayController::Instance.get();
  // canDrag is off once building has stopped, so a hero moving while pieces can still be placed
  // does not count as walking here.
  const bool walking = hero && hero->isWalking && gc && !gc->bridgeBreak() && dm && !dm->canDrag;
  // ResetSpeed clears speeding_, so this runs once when the walk ends and not in every later
  // frame.
  if (!walking && speeding_) ResetSpeed();
  if (tgl_fastForward->gameObject().activeSelf() != walking) tgl_fastForward->gameObject().SetActive(walking);
}

SPANFOLK_REGISTER_COMPONENT(UIManager);
SPANFOLK_UI_ACTION(UIManager, OnStartButton);
SPANFOLK_UI_ACTION(UIManager, OnStartRefused);
SPANFOLK_UI_ACTION(UIManager, OnUndoButton);

}  // namespace Spanfolk::Gameplay::UI
