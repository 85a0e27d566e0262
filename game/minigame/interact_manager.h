#pragma once
// What the finger does in a mini-game: in break-wood levels a tap breaks the plank under it; in
// dig-sand levels a drag stamps holes into the sand and sets off explosives along its way. A press
// needs the network; the first accepted one removes the level's tutorial. F freezes time (developer).
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/physics/physics_types.h"
#include "engine/reflect/type_info.h"
#include "engine/render/camera.h"
#include "game/minigame/level_map.h"
#include "game/minigame/stamping.h"

namespace Spanfolk::MiniGame {


class InteractManager : public engine::Behaviour {
 public:
  static inline engine::Ref<InteractManager> Instance;

  static constexpr float kTapRadius = 1;
  static constexpr float kQueryDistance = 100;
  // Squared distances: a new hole past about 0.316 units, a drag pulse past about 1.22.
  static constexpr float kStampStepSq = 0.1f;
  static constexpr float kVibrateStepSq = 1.5f;

  engine::LayerMask interactableItem{0};
  engine::Ref<Stamping> stamp;
  bool isEditing = false;
  engine::Ref<engine::SceneObject> fxBreakSmoke;
  bool isDraging = false;
  glm::vec2 dragStartPos{0};
  glm::vec2 vibrateOffset{0};
  glm::vec2 currentPos{0};
  engine::Ref<engine::Camera> cam;
  MapType mapType = MapType::DESTROY_SAND;
  bool isClearTutorial = false;
  bool isWin = false;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The touch's world point through the main camera, z dropped.
  glm::vec2 TouchWorldPoint();
  // Break-wood: the first plank within the tap radius breaks, unless it is metal.
  void TapAt(glm::vec2 world);
  // Sets off the explosive whose collider holds the point, if any.
  static void DetectExplodable(glm::vec2 point);

  static void Reflect(engine::Fields<InteractManager>& f) {
    f.Field("interactableItem", &InteractManager::interactableItem)
        .Field("stamp", &InteractManager::stamp)
        .Field("isEditing", &InteractManager::isEditing)
        .Field("fxBreakSmoke", &InteractManager::fxBreakSmoke);
  }

 private:
  void ClearTutorial();
  void DigHandling();
  void Stamp(glm::vec2 at);
  bool noCameraLogged_ = false;
  bool noStampLogged_ = false;
};

}  // namespace Spanfolk::MiniGame
