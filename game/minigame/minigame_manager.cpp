/*
 * Opens the mini-game scene from under a cover image and leaves it for the gameplay or home scene.
 * Awake raises the cover and Start fades it away, unless hasStory is already set by then.
 * OnNextLevel starts a sequence that brings the cover back before the load, while the home actions
 * load at once.
 */
#include "game/minigame/minigame_manager.h"

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/scene_names.h"
#include "game/services/singleton.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::MiniGame {

void MinigameManager::Awake() {
  Publish(*this, Instance);
  if (img_transition) img_transition->gameObject().SetActive(true);
}

void MinigameManager::Start() {
  if (hasStory || !img_transition) return;
  engine::tweens::Fade(*img_transition, 0, kFadeIn);
  // Captured by value because the callback runs 0.5 s later, when the image may be gone; the copy
  // is tested then.
  engine::Ref<engine::Image> cover = img_transition;
  StartSequence(Ultils::ActionHelper::StartAction(
      [cover] {
        if (cover) cover->gameObject().SetActive(false);
      },
      kFadeIn));
}

void MinigameManager::OnNextLevel() {
  if (leaving_) return;  // a second press while fading must not load twice
  leaving_ = true;
  StartSequence(NextLevelSequence());
}

engine::Sequence MinigameManager::NextLevelSequence() {
  if (Gameplay::UI::EndcardManager* card = Gameplay::UI::EndcardManager::Instance.get())
    card->gameObject().SetActive(false);
  if (img_transition) {
    img_transition->gameObject().SetActive(true);
    engine::tweens::Fade(*img_transition, 1, kFadeOut);
  }
  // The 0.8 s wait also runs without a cover image, so the load comes at the same moment either
  // way.
  co_await engine::Wait(kFadeOut);
  Gameplay::GameplayController::LoadSceneIfPresent(SceneNames::kGameplay);
}

void MinigameManager::OnFinishReturnHome() { Gameplay::GameplayController::LoadSceneIfPresent(SceneNames::kHome); }

void MinigameManager::ReturnHome() { Gameplay::GameplayController::LoadSceneIfPresent(SceneNames::kHome); }

SPANFOLK_REGISTER_COMPONENT(MinigameManager);
SPANFOLK_UI_ACTION(MinigameManager, OnNextLevel);
SPANFOLK_UI_ACTION(MinigameManager, OnFinishReturnHome);
SPANFOLK_UI_ACTION(MinigameManager, ReturnHome);

}  // namespace Spanfolk::MiniGame
