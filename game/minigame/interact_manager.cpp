/*
 * Turns the pointer's state in each frame into digging or plank breaking, as the map type set by
 * LevelLoader decides. Digging goes through DigHandling, which remembers the drag between frames
 * and calls Stamp at the press and again after enough movement. Stamp digs first and then looks
 * for an explosive at the same point. Breaking wood needs only the press, so TapAt keeps no state.
 */
#include "game/minigame/interact_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/net/reachability.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_world_2d.h"
#include "engine/time/time.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/connectivity_manager.h"
#include "game/minigame/explode_item.h"
#include "game/minigame/level_loader.h"
#include "game/game_layers.h"
#include "game/minigame/stamping.h"
#include "game/minigame/tutorial_handler.h"
#include "game/minigame/wood.h"
#include "game/services/singleton.h"

namespace Spanfolk::MiniGame {

namespace {
float DistanceSq(glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = a - b;
  return glm::dot(d, d);
}

// The connectivity manager's answer wins when there is one; the engine's own check serves scenes
// without it.
bool NetworkReachable() {
  if (auto* net = Home::GameManager::ConnectivityManager::Instance.get()) return net->HasInternet();
  return engine::Reachability::IsReachable();
}
}  // namespace

void InteractManager::Awake() {
  Publish(*this, Instance);
}

void InteractManager::Start() { cam = engine::Camera::main(); }

glm::vec2 InteractManager::TouchWorldPoint() {
  if (!cam) cam = engine::Camera::main();
  if (!cam) {
    if (!noCameraLogged_) engine::LogError("Mini-game InteractManager: no main camera; touches read as (0, 0)");
    noCameraLogged_ = true;
    return {0, 0};
  }
  return glm::vec2(cam->ScreenToWorldPoint(engine::Input::mousePosition()));
}

void InteractManager::Update() {
  if (engine::Input::GetMouseButtonDown(0)) {
    // Without network the press is lost; the connectivity panel says why.
    if (!NetworkReachable()) return;
    ClearTutorial();
  }
  if (mapType == MapType::DESTROY_SAND) DigHandling();
  else if (mapType == MapType::BREAK_WOOD && engine::Input::GetMouseButtonDown(0)) TapAt(TouchWorldPoint());
  if (engine::Input::GetKeyDown(engine::KeyCode::F)) engine::Time::SetTimeScale(0);
}

// The flag is set before the lookup, so the removal is tried once, even if no map is loaded yet.
// Only the tutorial component is destroyed; the map object stays.
void InteractManager::ClearTutorial() {
  if (isClearTutorial) return;
  isClearTutorial = true;
  LevelLoader* loader = LevelLoader::Instance.get();
  LevelMap* map = loader ? loader->currentMap.get() : nullptr;
  if (!map) return;
  if (TutorialHandler* tutorial = map->GetComponent<TutorialHandler>()) engine::Destroy(tutorial);
}

void InteractManager::TapAt(glm::vec2 world) {
  // placeholder
  const engine::RaycastHit2D hit =
      engine::Physics2D::CircleCast(world, kTapRadius, {0, 0}, kQueryDistance, interactableItem);
  if (!hit.collider) return;
  engine::SceneObject& obj = hit.collider->gameObject();
  if (!obj.CompareTag(GameTags::kWood)) return;
  Wood* wood = obj.GetComponent<Wood>();
  if (!wood) {
    engine::LogError("Mini-game: \"" + obj.name() + "\" is tagged Wood but carries no Wood; ignored");
    return;
  }
  if (wood->isMetal) return;
  wood->BreakWood();
  VibrationManager::PlaySnapInGrid();
}

void InteractManager::DetectExplodable(glm::vec2 point) {
  // A ray without direction tests the point itself.
  const engine::RaycastHit2D hit =
      engine::Physics2D::Raycast(point, {0, 0}, kQueryDistance, GameLayers::Mask(GameLayers::kExplode));
  if (hit.collider) ExplodeItem::TriggerAt(hit.collider->gameObject());
}

// A missing Stamping is logged once and stops only the digging; explosives still go off.
void InteractManager::Stamp(glm::vec2 at) {
  if (stamp) {
    stamp->DoStamping(at);
  } else if (!noStampLogged_) {
    noStampLogged_ = true;
    engine::LogError("Mini-game InteractManager: no Stamping configured; the sand is not dug");
  }
  DetectExplodable(at);
}

void InteractManager::DigHandling() {
  if (engine::Input::GetMouseButtonDown(0)) {
    isDraging = true;
    dragStartPos = TouchWorldPoint();
    if (isEditing) {
      LevelLoader* loader = LevelLoader::Instance.get();
      if (engine::SceneObject* variant = loader ? PickVariant(loader->coinVarientPreb, "coin") : nullptr) {
        engine::SceneObject* coin = engine::Instantiate(*variant, glm::vec3(dragStartPos, 0), glm::vec3(0));
        LevelMap* map = loader->currentMap.get();
        if (coin && map && map->itemHolder) coin->transform().SetParent(&map->itemHolder->transform());
      }
    }
    Stamp(dragStartPos);
  }
  // The release ends the drag without a hole at the release point. A press and release within one
  // frame still digs, since the press was handled above.
  if (engine::Input::GetMouseButtonUp(0)) {
    isDraging = false;
    return;
  }
  if (!isDraging) return;
  currentPos = TouchWorldPoint();
  // `dragStartPos` holds the place of the last hole, not the start of the drag. From a hole at x
  // 0, moving to 0.3 gives 0.09 and digs nothing; 0.4 gives 0.16 and digs. A fast move digs one
  // hole per frame, at its end.
  if (DistanceSq(dragStartPos, currentPos) > kStampStepSq) {
    dragStartPos = currentPos;
    Stamp(dragStartPos);
  }
  // `vibrateOffset` is not reset by a press, so the distance runs on from the last pulse of an
  // earlier drag. A win silences the pulses but not the digging.
  if (DistanceSq(vibrateOffset, currentPos) > kVibrateStepSq && !isWin) {
    vibrateOffset = currentPos;
    VibrationManager::PlaySnapInGrid();
  }
}

SPANFOLK_REGISTER_COMPONENT(InteractManager);

}  // namespace Spanfolk::MiniGame
