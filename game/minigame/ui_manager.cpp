/*
 * Runs the mini-game HUD: it writes the bonus-level number and plays a countdown that ends in a
 * callback. DoFinalCountdown starts the sequence on this object, and OnDoFinalCountdown does the
 * timing. Missing text fields cost only the display, not the callback.
 */
#include "game/minigame/ui_manager.h"
#include "game/services/singleton.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"

namespace Spanfolk::MiniGame {

void UIManager::Awake() {
  Publish(*this, Instance);
}

void UIManager::UpdateBonusLevelUI(int currentBonusLevel) {
  if (text_currentBonusLevel) text_currentBonusLevel->SetText(std::to_string(currentBonusLevel));
}

engine::Sequence UIManager::OnDoFinalCountdown(std::function<void()> action, float waitTime) {
  co_await engine::Wait(waitTime);
  if (!text_countDown) engine::LogError("Mini-game UIManager: no countdown text; the count is skipped");
  for (int count = kCountFrom; count > 0 && text_countDown; --count) {
    engine::Text& text = *text_countDown;
    text.gameObject().SetActive(true);
    text.SetText(std::to_string(count));
    engine::Transform& t = text.transform();
    // The pop tweens the transform and the fade tweens the text, so each target is cleared
    // separately.
    engine::tweens::Kill(&t);
    engine::tweens::Kill(&text);
    // The previous number ended at full scale and alpha 0; both are reset before the next one
    // pops.
    t.SetLocalScale(glm::vec3(0));
    glm::vec4 c = text.color();
    c.a = 1;
    text.SetColor(c);
    engine::tweens::Scale(t, 1, kPopSeconds);
    co_await engine::Wait(kPopSeconds);
    if (!text_countDown) break;
    engine::tweens::Fade(*text_countDown, 0, kFadeSeconds);
    co_await engine::Wait(kFadeSeconds);
  }
  if (text_countDown) text_countDown->gameObject().SetActive(false);
  // Reached even when the text is missing or vanishes halfway. With it, the action runs waitTime +
  // 3 s after the start.
  if (action) action();
}

void UIManager::DoFinalCountdown(std::function<void()> action, float startWait) {
  StartSequence(OnDoFinalCountdown(std::move(action), startWait));
}

SPANFOLK_REGISTER_COMPONENT(UIManager);

}  // namespace Spanfolk::MiniGame
