/*
 * Takes the player from the home screen into a play scene. Start handles a first run with a
 * delayed direct load. OnTouchToPlay passes its checks in order, then starts two sequences side by
 * side: a timer that sets transitionDone, and LoadWhenFaded, which loads in the background and
 * waits for that flag. playing_ marks a load under way, and a failed load clears it so the button
 * answers again.
 */
#include "game/home/home_manager.h"

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/reachability.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_action.h"
#include "game/home/data_manager.h"
#include "game/home/connectivity_manager.h"
#include "game/home/home_ui_manager.h"
#include "game/home/level_mode.h"
#include "game/scene_names.h"
#include "game/ultils/action_helper.h"


namespace Spanfolk::Home::HomeUI {

using GameManager::DataManager;
using GameManager::LevelMode;

void HomeManager::Reflect(engine::Fields<HomeManager>& f) {
  f.Field("gameType", &HomeManager::gameType)
      .Field("transitionImage", &HomeManager::transitionImage)
      .Field("img_cover", &HomeManager::img_cover);
}

void HomeManager::Start() {
  // Both conditions must hold, so a record already past level 1 does not trigger the jump.
  if (DataManager::FirstTimePlaying() != 1 || DataManager::CurrentLevel() != 1) return;
  if (img_cover) img_cover->gameObject().SetActive(true);
  StartSequence(Ultils::ActionHelper::StartAction(
      [] {
        // Cleared only once the delay is over; until then the record still says first run.
        DataManager::SetFirstTimePlaying(0);
        engine::Scenes().LoadScene(SceneNames::kGameplay);
      },
      kFirstRunDelay));
}

std::string HomeManager::NextPlayScene() {
  const std::string mode = DataManager::NextLevelToLoad();
  if (mode == LevelMode::MINIGAME) return SceneNames::kMinigame;
  if (mode != LevelMode::BRIDGE_BUILDING)
    engine::LogWarning("Stored next play \"" + mode + "\" is not a known mode; playing the bridge level");
  return SceneNames::kGameplay;
}

void HomeManager::OnTouchToPlay() {
  if (!engine::Reachability::IsReachable()) {
    if (GameManager::ConnectivityManager::Instance) GameManager::ConnectivityManager::Instance->TurnOnPanel();
    else engine::LogWarning("No network, and no connectivity panel to say so");
    return;
  }
  const int level = DataManager::CurrentLevel();
  // Without a DataManager instance the count is taken as 5, so level 6 opens the max-level panel.
  const int total = DataManager::Instance ? DataManager::Instance->totalLevel : 5;
  if (level > total) {
    if (UIManager::Instance) UIManager::Instance->OpenMaxLevelPanel();
    return;
  }
  switch (gameType) {
    case GameType::TEST:
      if (engine::Scenes().BuildIndexOf(SceneNames::kGameplayTest) < 0) {
        engine::LogWarning(std::string("Scene \"") + SceneNames::kGameplayTest +
                           "\" is not in this build; staying on the home screen");
        return;
      }
      engine::Scenes().LoadScene(SceneNames::kGameplayTest);
      return;
    case GameType::OFFICIAL:
      break;
    default:
      return;
  }
  if (playing_) return;  // a second press while fading must not start a second load
  if (level < 1) {
    engine::LogWarning("Stored level " + std::to_string(level) + " is below 1; playing level 1");
    DataManager::SetCurrentLevel(1);
  }
  const std::string scene = NextPlayScene();
  if (engine::Scenes().BuildIndexOf(scene) < 0) {
    engine::LogWarning("Scene \"" + scene + "\" is not in this build yet; staying on the home screen");
    return;
  }
  // Set only after the last early return; set sooner, a press that ends in a warning would lock
  // the button.
  playing_ = true;
  if (transitionImage) {
    transitionImage->gameObject().SetActive(true);
    engine::tweens::Fade(*transitionImage, 1, kFadeSeconds);
  }
  // The timer runs as long as the fade, so the flag marks its end.
  StartSequence(Ultils::ActionHelper::StartAction([this] { transitionDone = true; }, kFadeSeconds));
  StartSequence(LoadWhenFaded(scene));
}

// The scene name is taken by value because the sequence goes on after OnTouchToPlay has returned
// and its local string is gone. The flag is polled every kActivationPoll seconds, so the new scene
// can appear up to about half a second after the fade ends.
engine::Sequence HomeManager::LoadWhenFaded(std::string scene) {
  co_await engine::NextFrame();
  auto op = engine::Scenes().LoadSceneAsync(scene);
  // Holds the loaded scene back, so a quick load cannot cut the fade short.
  op->allowSceneActivation = false;
  while (!transitionDone && !op->failed) co_await engine::Wait(kActivationPoll);
  if (op->failed) {
    // The scene file could not be read (its loader said why): lift the fade and stay.
    if (transitionImage) {
      // The tween is stopped first; still running, it would raise the alpha again after the reset
      // to 0.
      engine::tweens::Kill(transitionImage.get());
      glm::vec4 c = transitionImage->color();
      c.a = 0;
      transitionImage->SetColor(c);
      transitionImage->gameObject().SetActive(false);
    }
    playing_ = false;
    co_return;
  }
  op->allowSceneActivation = true;
}

SPANFOLK_REGISTER_COMPONENT(HomeManager);
SPANFOLK_UI_ACTION(HomeManager, OnTouchToPlay);

}  // namespace Spanfolk::Home::HomeUI
