/*
 * Loads the home scene with activation held back, fills the bar on a timer, then lets the scene
 * show.
 */
#include "game/home/splash_scene_manager.h"
#include "game/scene_names.h"

#include "engine/assets/scene_manager.h"
#include "engine/ui/image.h"

void SplashSceneManager::Start() { StartSequence(LoadHome()); }

engine::Sequence SplashSceneManager::LoadHome() {
  auto op = engine::Scenes().LoadSceneAsync(Spanfolk::SceneNames::kHome);
  op->allowSceneActivation = false;
  float progress = 0;
  bool done = false;
  for (;;) {
    progress += kStep;
    if (img_loadFill) img_loadFill->SetFillAmount(progress);
    if (progress >= kDoneAt) done = true;
    co_await engine::Wait(kStep);
    // Tested after the wait, so the final fill stays up for a step: the 32nd step reaches 0.96.
    if (done) break;
  }
  op->allowSceneActivation = true;
}

SPANFOLK_REGISTER_COMPONENT(SplashSceneManager);
