/*
 * Fills the more-games button with a promoted icon, fades it in and passes presses to the
 * cross-promotion service, doing without any component or service that is absent.
 */
#include "game/services/push_more_game.h"

#include "engine/core/log.h"
#include "engine/ui/ui_tweens.h"
#include "game/services/cc_push_more_games.h"
#include "game/ultils/action_helper.h"

SPANFOLK_REGISTER_COMPONENT(PushMoreGame);

void PushMoreGame::Start() {
  btn = GetComponent<engine::Button>();
  canvasGroup = GetComponent<engine::CanvasGroup>();
  if (CC_PushMoreGames* promo = CC_PushMoreGames::current.get()) promo->RandomIconMoregame(img_btnPushGameIcon);
  if (btn) btn->onClick.Subscribe(this, [this] { OpenPushMoreGame(); });
  if (canvasGroup) {
    // Hidden before the delay starts, so the button does not flash at full opacity first.
    canvasGroup->SetAlpha(0);
    // The fade runs a second later, when the group may be gone, hence the captured Ref and its
    // test.
    engine::Ref<engine::CanvasGroup> group = canvasGroup;
    StartSequence(Spanfolk::Ultils::ActionHelper::StartAction(
        [group] {
          if (group) engine::tweens::FadeGroup(*group, 1, 1);
        },
        1));
  }
}

void PushMoreGame::OpenPushMoreGame() {
  if (CC_PushMoreGames* promo = CC_PushMoreGames::current.get())
    promo->OnClickMoreGame();
  else
    engine::LogWarning("No cross-promotion service in this run; the more-games button opens nothing");
}
