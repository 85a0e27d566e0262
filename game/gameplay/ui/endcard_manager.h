#pragma once
// The panel of a won level: pays the win reward (stored before any animation, so leaving early loses
// nothing), pops the stars, counts the coin total up, tells the player how smart they are, and offers
// a rewarded video for more coins. Shown once per scene.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace Spanfolk::Gameplay::UI {

class EndcardManager : public engine::Behaviour {
 public:
  static inline engine::Ref<EndcardManager> Instance;

  static constexpr int kCountSteps = 15;
  static constexpr float kCountStepSeconds = 1.0f / 30;

  engine::Ref<engine::RectTransform> panel_parent;
  std::vector<engine::Ref<engine::RectTransform>> stars;
  engine::Ref<engine::Button> btn_showCoinAds;
  engine::Ref<engine::Button> btn_nextLevel;
  engine::Ref<engine::Text> text_totalCoin;
  engine::Ref<engine::Text> text_coinReward;
  engine::Ref<engine::Text> text_coinBonusAds;
  engine::Ref<engine::Text> text_smartInfo;
  engine::Ref<engine::SceneObject> obj_returnHomeBtn;
  int coinReward = 45;
  int coinBonusAds = 45;
  int startLevel = 0;
  bool endcardIsShow = false;
  bool hasStoryNext = false;
  int prevCoin = 0;

  void Awake() override;
  void Start() override;

  void ShowEndcard();
  void ShowRewardCoin();
  void OnSuccesWatchAds();
  engine::Sequence OnStartUpdateGold(int plusGold);
  void LoadHomeScene();
  void TestShow();

  // "YOU ARE SMARTER THAN 1.67% OF ALL PLAYERS" for level 1.
  static std::string SmartInfo(int level);

  static void Reflect(engine::Fields<EndcardManager>& f) {
    f.Field("panel_parent", &EndcardManager::panel_parent)
        .Field("stars", &EndcardManager::stars)
        .Field("btn_showCoinAds", &EndcardManager::btn_showCoinAds)
        .Field("btn_nextLevel", &EndcardManager::btn_nextLevel)
        .Field("text_totalCoin", &EndcardManager::text_totalCoin)
        .Field("text_coinReward", &EndcardManager::text_coinReward)
        .Field("text_coinBonusAds", &EndcardManager::text_coinBonusAds)
        .Field("text_smartInfo", &EndcardManager::text_smartInfo)
        .Field("obj_returnHomeBtn", &EndcardManager::obj_returnHomeBtn)
        .Field("coinReward", &EndcardManager::coinReward)
        .Field("coinBonusAds", &EndcardManager::coinBonusAds)
        .Field("hasStoryNext", &EndcardManager::hasStoryNext);
  }

 private:
  engine::Sequence OnShowEncard();
  engine::Sequence StartUpdateGold(int from, int to);
  void SetTotal(int value);
};

}  // namespace Spanfolk::Gameplay::UI
