#pragma once
// The mini-game HUD: the bonus-level number and the 3-2-1 countdown shown before the end card.
#include <functional>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/text.h"

namespace Spanfolk::MiniGame {

class UIManager : public engine::Behaviour {
 public:
  static inline engine::Ref<UIManager> Instance;
  static constexpr int kCountFrom = 3;
  static constexpr float kPopSeconds = 0.5f, kFadeSeconds = 0.5f;

  engine::Ref<engine::Text> text_currentBonusLevel;
  engine::Ref<engine::Text> text_countDown;

  void Awake() override;

  void UpdateBonusLevelUI(int currentBonusLevel);
  // Waits `waitTime` of game time, counts 3, 2, 1 (one second each), hides the count and runs `action`.
  // The caller starts the returned sequence on this manager.
  engine::Sequence OnDoFinalCountdown(std::function<void()> action, float waitTime);
  void DoFinalCountdown(std::function<void()> action, float startWait);

  static void Reflect(engine::Fields<UIManager>& f) {
    f.Field("text_currentBonusLevel", &UIManager::text_currentBonusLevel).Field("text_countDown", &UIManager::text_countDown);
  }
};

}  // namespace Spanfolk::MiniGame
