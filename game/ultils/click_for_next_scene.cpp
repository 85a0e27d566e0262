/*
 * Start keeps the published instance alive across scene loads, and Update polls the pointer to
 * load build scenes in turn, with `lvl` as the position.
 */
#include "game/ultils/click_for_next_scene.h"

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/time/time.h"
#include "game/publish.h"

namespace Spanfolk::Ultils {

void ClickForNextScene::Start() {
  if (PublishOrLeave(*this, instance)) engine::DontDestroyOnLoad(&gameObject());
}

void ClickForNextScene::Update() {
  // The button reads as down on every frame it is held; the time check limits a long hold to about
  // one load per second.
  if (!engine::Input::GetMouseButton(0) || engine::Time::timeSinceLevelLoad() <= 1) return;
  engine::SceneManager& scenes = world().scenes();
  const int count = scenes.sceneCountInBuildSettings();
  if (count <= 0) {
    engine::LogWarning("No scenes to load: No scenes in Build Settings.");
    return;
  }
  // With 3 scenes, 2 becomes (2 + 1) % 3 = 0. The count check above keeps the divisor above zero.
  lvl = (lvl + 1) % count;
  scenes.LoadScene(lvl);
}

SPANFOLK_REGISTER_COMPONENT(ClickForNextScene);

}  // namespace Spanfolk::Ultils
