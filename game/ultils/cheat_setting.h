#pragma once
// The hidden developer switch: the third click on its button opens `levelPanel`, which then stays open
// in later scenes of the same run. The panel's switches set the developer flags other code reads.
// Without a configured panel the switches appear in a developer GUI window instead.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/button.h"

namespace Spanfolk::Ultils {

class CheatSetting : public engine::Behaviour {
 public:
  static inline bool cheatOn = false;
  static inline bool interAdsOn = true;
  static inline bool rewardAdsOn = true;
  static inline bool debugOn = false;

  engine::Ref<engine::Button> btn;
  int totalClick = 0;
  engine::Ref<engine::SceneObject> levelPanel;

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnClick();
  void ToggleInterAds(bool value);
  void ToggleRewardAds(bool value);
  void ToggleDebug(bool value);

  static void Reflect(engine::Fields<CheatSetting>& f) { f.Field("levelPanel", &CheatSetting::levelPanel); }

 private:
  void ShowPanel();
  void OnGUI();
  bool guiShown_ = false;
};

}  // namespace Spanfolk::Ultils
