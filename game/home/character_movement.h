#pragma once
// The character pacing on the home screen: walks 175 right, is startled, walks back past the start to
// 175 left, and so on for ever, turning to face where he goes.
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "engine/ui/rect_transform.h"

namespace Spanfolk::Home::HomeUI {

class CharacterMovement : public engine::Behaviour {
 public:
  static constexpr float kReach = 175, kWalk = 1.5f, kPause = 1.0f;

  engine::Ref<engine::SkeletonAnimation> anim;
  std::string walkFear;
  std::vector<std::string> frighten;
  std::string currentAnimation;
  engine::Ref<engine::RectTransform> mainRect;
  float startAnchorPosX = 0;

  void Start() override;

  static void Reflect(engine::Fields<CharacterMovement>& f) {
    f.Field("anim", &CharacterMovement::anim)
        .Field("walkFear", &CharacterMovement::walkFear)
        .Field("frighten", &CharacterMovement::frighten)
        .Field("mainRect", &CharacterMovement::mainRect);
  }

 private:
  engine::Sequence Pace();
  void Play(const std::string& animation);
  const std::string& Frighten(size_t i) const;
  void Face(bool left);
  void MoveTo(float x);
  void StopMove();
};

}  // namespace Spanfolk::Home::HomeUI
