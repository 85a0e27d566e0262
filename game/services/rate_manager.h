#pragma once
// The rating prompt of the gameplay scene: stars after some won levels, with the game frozen behind
// it. Five stars open the store page and show thanks; fewer stars end the asking; skipping postpones
// it. The skip text fades in on real time, so it shows even while the time scale is 0.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/text.h"

class RateManager : public engine::Behaviour {
 public:
  static inline engine::Ref<RateManager> Instance;

  static constexpr float kSkipHiddenSeconds = 2.5f, kSkipFadeSeconds = 1.5f, kThanksSeconds = 1.5f;

  engine::Ref<engine::SceneObject> ratePanel;
  engine::Ref<engine::Text> text_skipButton;
  engine::Ref<engine::SceneObject> thanksImg;

  void Awake() override;

  void OpenRate();
  void OnRate5Star();
  void OnRateBelow5Star();
  void SkipRate();

  static void Reflect(engine::Fields<RateManager>& f) {
    f.Field("ratePanel", &RateManager::ratePanel)
        .Field("text_skipButton", &RateManager::text_skipButton)
        .Field("thanksImg", &RateManager::thanksImg);
  }

 private:
  engine::Sequence ShowSkipText();
};
