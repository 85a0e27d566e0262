#pragma once
// The end card's promotion panel: after some won levels it offers the app the remote configuration
// promotes; taking it opens the app's store page and pays 1000 coins, once per promoted app.
#include <cstddef>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

class PushGameManager : public engine::Behaviour {
 public:
  static inline engine::Ref<PushGameManager> Instance;

  static constexpr int kDownloadReward = 1000;
  // The promoted app's name is shown in its first characters only.
  static constexpr size_t kMaxTitleChars = 40;

  engine::Ref<engine::Image> img_pushGameIcon;
  engine::Ref<engine::Text> text_pushGameTitle;
  engine::Ref<engine::SceneObject> mainPanel;
  engine::Ref<engine::Text> text_noThanks;

  static void Reflect(engine::Fields<PushGameManager>& f) {
    f.Field("img_pushGameIcon", &PushGameManager::img_pushGameIcon)
        .Field("text_pushGameTitle", &PushGameManager::text_pushGameTitle)
        .Field("mainPanel", &PushGameManager::mainPanel)
        .Field("text_noThanks", &PushGameManager::text_noThanks);
  }

  void Awake() override;

  bool CanShowPushGame(int currentLevel);
  void ShowPushGame(int currentLevel);
  void OnDownloadClick();
  void OnNoThanksClick();

  // The level and counter rule: the first promotion level always, later levels when the won-level
  // counter is a multiple of the step.
  static bool LevelAllows(int level, int pushGameIndex, float levelStartShowPush, float indexShowPush);

 private:
  // Level rule, then an offer not yet taken and switched on.
  bool Offered(int currentLevel) const;
  void Hide();
};
