#pragma once
// The gameplay canvas's controls outside the inventory strip: the start button's checks and the
// OnStart event it raises, the button groups hidden while something plays out, and the stage markers.
// The canvas widgets themselves come with the UI layer; here the groups are scene objects.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::UI {

class UIManager : public engine::Behaviour {
 public:
  static inline engine::Ref<UIManager> Instance;
  // Raised when the start button's checks pass: the hero walks, the bridge goes live, dragging stops.
  static inline engine::Event<> OnStart;

  engine::Ref<engine::SceneObject> btnGroupGameplay;
  engine::Ref<engine::SceneObject> btn_replay;
  engine::Ref<engine::SceneObject> inventory;
  std::vector<engine::Ref<engine::SceneObject>> bridgeLevelFrame;
  bool raycastTargetIsEnable = true;
  // The road-trail template the road check copies.
  engine::Ref<engine::SceneObject> checkRoad;

  void Awake() override;

  // The start button: no walkable road, nothing happens; otherwise OnStart and the controls hide.
  void OnStartButton();
  void TurnOffGameplayUI();
  void TurnOnGameplayUI();
  void TurnOffAllGameplayBtn();
  void TurnOnAllGameplayBtn();
  // Lights the marker of the stage just crossed.
  void OnFinishBridge(int bridgeIndex);
  void DisableRaycastTarget();
  void EnableRaycastTarget();

  static void Reflect(engine::Fields<UIManager>& f) {
    f.Field("btnGroupGameplay", &UIManager::btnGroupGameplay)
        .Field("btn_replay", &UIManager::btn_replay)
        .Field("inventory", &UIManager::inventory)
        .Field("bridgeLevelFrame", &UIManager::bridgeLevelFrame)
        .Field("raycastTargetIsEnable", &UIManager::raycastTargetIsEnable)
        .Field("checkRoad", &UIManager::checkRoad);
  }
};

}  // namespace Spanfolk::Gameplay::UI
