#pragma once
// Frames the bridge stage being played: sizes the orthographic view to the stage's grid and glides to
// the stage's centre; it does not follow the hero. Boss levels add an introduction (a glide to the
// boss and back) and a close-up at the boss's defeat. `isOnCinematic` tells others that a scripted
// move or the hero's walk is under way.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "game/gameplay/back_ground.h"

namespace engine {
class Camera;
}

namespace Spanfolk::Gameplay {

class BridgeController;


class CameraController : public engine::Behaviour {
 public:
  static inline engine::Ref<CameraController> Instance;
  // Every scripted move puts the camera at this depth.
  static constexpr float kCinematicZ = -10;

  // View width in world units for a grid 3 to 6 columns wide.
  float defaultWidth = 12;
  // Refitted to the view after each view change.
  engine::Ref<BackGround> backGround;
  bool isOnCinematic = false;

  void Awake() override;

  // Sizes the view for the current stage.
  void InitCamera();
  void InitCamera(const BridgeController& stage);
  // Sizes the view and glides to the current stage; only destination.x is used.
  void UpdatePos(glm::vec2 destination);
  // Boss-level introduction: to `target`, a rest, and back to the stage centre (only its x is used).
  void ZoomToSpecial(glm::vec3 originaPos, glm::vec3 target);
  // Close-up at the boss's defeat; nothing restores the view afterwards.
  void ZoomInPosition(glm::vec3 target);

  // The view width for a grid `columns` wide.
  float ViewWidth(int columns) const;
  // The camera y that frames a stage at `stageY` with `rows` rows.
  static float FramingY(float stageY, int rows);

  engine::Camera* camera() const;

  static void Reflect(engine::Fields<CameraController>& f) {
    f.Field("defaultWidth", &CameraController::defaultWidth).Field("backGround", &CameraController::backGround);
  }

 private:
  engine::Sequence OnUpdatePos(glm::vec2 destination);
  engine::Sequence OnZoomingToSpecial(glm::vec3 originaPos, glm::vec3 target);
  BridgeController* CurrentStage() const;
};

}  // namespace Spanfolk::Gameplay
