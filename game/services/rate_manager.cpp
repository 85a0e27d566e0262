/*
 * Runs the rating prompt, from freezing the game to recording the answer. OpenRate sets the time
 * scale to 0, and each of the three answers sets it back to 1; a new way of closing the panel must
 * do so too. Both rating answers store rate status 1, while a skip leaves the status alone and
 * only restarts the counter.
 */
#include "game/services/rate_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/time/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/publish.h"
#include "game/services/cc_interface.h"
#include "game/ultils/action_helper.h"

using Spanfolk::Home::GameManager::DataManager;

void RateManager::Awake() {
  Spanfolk::PublishOrLeave(*this, Instance);
}

void RateManager::OpenRate() {
  DataManager::SetShowRateIndex(0);
  // PushGameManager reads this flag and holds its promotion panel back for the level.
  if (auto* flow = Spanfolk::Gameplay::GameplayController::Instance.get()) flow->isShowRate = true;
  if (ratePanel) ratePanel->SetActive(true);
  if (thanksImg) thanksImg->SetActive(false);
  StartSequence(ShowSkipText());
  engine::Time::SetTimeScale(0);
}

engine::Sequence RateManager::ShowSkipText() {
  engine::Ref<engine::Text> text = text_skipButton;
  if (!text) co_return;
  // A fade left from an earlier opening would otherwise keep raising the alpha that is cleared
  // here.
  engine::tweens::Kill(static_cast<const void*>(text.get()));
  glm::vec4 c = text->color();
  c.a = 0;
  text->SetColor(c);
  co_await engine::WaitRealtime(kSkipHiddenSeconds);
  // The text may have been destroyed during the wait, so it is tested again. Full opacity comes 4
  // seconds after opening: 2.5 hidden, then 1.5 fading.
  if (text) engine::tweens::Fade(*text, 1, kSkipFadeSeconds)->SetUpdate(true);
}

void RateManager::OnRate5Star() {
  engine::Time::SetTimeScale(1);
  if (CC_Interface* services = CC_Interface::current.get()) services->RateInApp();
  else engine::Log("RateManager: no service facade; the store page is not opened");
  DataManager::SetRateStatus(1);
  if (thanksImg) thanksImg->SetActive(true);
  // The panel stays up while the thanks show, although the game already runs again behind it.
  StartSequence(Spanfolk::Ultils::ActionHelper::StartAction(
      [this] {
        if (ratePanel) ratePanel->SetActive(false);
      },
      kThanksSeconds, /*unscaleTime=*/true));
}

void RateManager::OnRateBelow5Star() {
  DataManager::SetRateStatus(1);
  if (ratePanel) ratePanel->SetActive(false);
  engine::Time::SetTimeScale(1);
}

void RateManager::SkipRate() {
  if (ratePanel) ratePanel->SetActive(false);
  engine::Time::SetTimeScale(1);
  DataManager::SetShowRateIndex(0);
}

SPANFOLK_REGISTER_COMPONENT(RateManager);
SPANFOLK_UI_ACTION(RateManager, OnRate5Star);
SPANFOLK_UI_ACTION(RateManager, OnRateBelow5Star);
SPANFOLK_UI_ACTION(RateManager, SkipRate);
