#pragma once
// Drives "MinigameScene": the scene opens covered and fades in (unless a story is about to load), the
// end card's next button fades out into the next bridge level, the home buttons go home at once.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/image.h"

namespace Spanfolk::MiniGame {

class MinigameManager : public engine::Behaviour {
 public:
  static inline engine::Ref<MinigameManager> Instance;
  static constexpr float kFadeIn = 0.5f, kFadeOut = 0.8f;

  engine::Ref<engine::Image> img_transition;
  bool hasStory = false;

  void Awake() override;
  void Start() override;

  void OnNextLevel();
  void OnFinishReturnHome();
  void ReturnHome();

  static void Reflect(engine::Fields<MinigameManager>& f) {
    f.Field("img_transition", &MinigameManager::img_transition).Field("hasStory", &MinigameManager::hasStory);
  }

 private:
  engine::Sequence NextLevelSequence();
  bool leaving_ = false;
};

}  // namespace Spanfolk::MiniGame
