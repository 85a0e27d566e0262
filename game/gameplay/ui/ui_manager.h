#pragma once
// The gameplay canvas's controls outside the inventory strip: the level label, the start button's
// checks and the OnStart event it raises, the button groups hidden while something plays out, the stage
// markers, the touch switch during drags, and two helpers players of the genre expect: an undo button
// while building and a fast-forward switch while the hero walks.
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace Spanfolk::Gameplay::UI {

class UIManager : public engine::Behaviour {
 public:
  static inline engine::Ref<UIManager> Instance;
  // Raised when the start button's checks pass: the hero walks, the bridge goes live, dragging stops.
  static inline engine::Event<> OnStart;

  static constexpr float kFastForwardScale = 2;

  engine::Ref<engine::SceneObject> btnGroupGameplay;
  engine::Ref<engine::SceneObject> btn_replay;
  engine::Ref<engine::SceneObject> inventory;
  std::vector<engine::Ref<engine::SceneObject>> bridgeLevelFrame;
  engine::Ref<engine::Text> currentLevel;
  std::vector<engine::Ref<engine::Image>> raycastTargetButtons;
  bool raycastTargetIsEnable = true;
  // The road-trail template the road check copies.
  engine::Ref<engine::SceneObject> checkRoad;
  // Takes back the last placement, move or removal while building.
  engine::Ref<engine::Button> btn_undo;
  // After a failed stage is replayed: puts the failed attempt's pieces back in one press.
  engine::Ref<engine::Button> btn_rebuild;
  // ×2 game speed while the hero walks.
  engine::Ref<engine::Toggle> tgl_fastForward;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;
  // A copy of the trail template runs along each path the road check found.
  void ShowRoadTrails(const std::vector<std::vector<glm::vec2>>& paths);

  // The start button: offline shows the connectivity panel; no walkable road, nothing happens;
  // otherwise OnStart and the controls hide.
  void OnStartButton();
  // A press on the start button while it is off: the road check runs with the partial road's trails,
  // so the player sees how far the road gets.
  void OnStartRefused();
  void TurnOffGameplayUI();
  void TurnOnGameplayUI();
  void TurnOffAllGameplayBtn();
  void TurnOnAllGameplayBtn();
  // Lights the marker of the stage just crossed.
  void OnFinishBridge(int bridgeIndex);
  // Shows one marker per stage of the level, centred; the others are hidden.
  void ShowStageMarkers(int stages);
  void CurrentBridge(const std::string& level);
  void DisableRaycastTarget();
  void EnableRaycastTarget();
  void OnUndoButton();
  void OnRebuildButton();
  void OnFastForward(bool on);
  // Back to normal speed (a replay, a won level, going home) and the switch off.
  void ResetSpeed();

  static void Reflect(engine::Fields<UIManager>& f) {
    f.Field("btnGroupGameplay", &UIManager::btnGroupGameplay)
        .Field("btn_replay", &UIManager::btn_replay)
        .Field("inventory", &UIManager::inventory)
        .Field("bridgeLevelFrame", &UIManager::bridgeLevelFrame)
        .Field("currentLevel", &UIManager::currentLevel)
        .Field("raycastTargetButtons", &UIManager::raycastTargetButtons)
        .Field("raycastTargetIsEnable", &UIManager::raycastTargetIsEnable)
        .Field("checkRoad", &UIManager::checkRoad)
        .Field("btn_undo", &UIManager::btn_undo)
        .Field("btn_rebuild", &UIManager::btn_rebuild)
        .Field("tgl_fastForward", &UIManager::tgl_fastForward);
  }

 private:
  bool speeding_ = false;
};

}  // namespace Spanfolk::Gameplay::UI
