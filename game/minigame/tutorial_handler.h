#pragma once
// The mini-game's pointing hand: it slides from one point to another (drag here) or pulses on a target
// (tap here), over and over, until the interaction manager removes the handler at the first press.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"
#include "engine/ui/enum_field.h"

namespace Spanfolk::MiniGame {

enum class TutorialType { POINT_TO_POINT = 0, TAPPING_TARGET = 1 };

struct PointToPoint {
  engine::Ref<engine::SceneObject> point1;
  engine::Ref<engine::SceneObject> point2;
  static void Reflect(engine::Fields<PointToPoint>& f) {
    f.Field("point1", &PointToPoint::point1).Field("point2", &PointToPoint::point2);
  }
};

struct TappingTarget {
  engine::Ref<engine::SceneObject> target;
  static void Reflect(engine::Fields<TappingTarget>& f) { f.Field("target", &TappingTarget::target); }
};

class TutorialHandler : public engine::Behaviour {
 public:
  static constexpr float kSlideSeconds = 2.5f;
  static constexpr float kPulseScale = 0.75f, kPulseHalf = 0.25f, kRest = 1;
  static constexpr int kPulseStep = 25, kPulseEnd = 100;

  engine::Sprite spr_hand;
  TutorialType type = TutorialType::POINT_TO_POINT;
  PointToPoint pointToPoint;
  TappingTarget tappingTarget;
  engine::Ref<engine::SceneObject> handObj;

  void Start() override;
  void OnDestroy() override;

  // In templates the field `type` goes by "tutorialType" ("type" names the component).
  static void Reflect(engine::Fields<TutorialHandler>& f) {
    f.Field("spr_hand", &TutorialHandler::spr_hand)
        .Field("tutorialType", &TutorialHandler::type)
        .Field("pointToPoint", &TutorialHandler::pointToPoint)
        .Field("tappingTarget", &TutorialHandler::tappingTarget);
  }

 private:
  engine::Sequence Slide();
  engine::Sequence Pulse();
};

}  // namespace Spanfolk::MiniGame

namespace engine {
SPANFOLK_ENUM_FIELD(Spanfolk::MiniGame::TutorialType, "POINT_TO_POINT", "TAPPING_TARGET");
}  // namespace engine
