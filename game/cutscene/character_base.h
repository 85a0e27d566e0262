#pragma once
// A story character: plays named animations of its skeleton on track 0, never restarting the one
// already playing (scripts ask for the same pose again and again).
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Cutscene {

class CharacterBase : public engine::Behaviour {
 public:
  engine::Ref<engine::SkeletonAnimation> anim;
  std::string currentAnimation;

  void Awake() override;
  void SetAnimation(const std::string& animation, bool loop, float timeScale = 1);

  // A template, so each character lists these with its own fields.
  template <class T>
  static void Reflect(engine::Fields<T>& f) {
    f.Field("anim", &CharacterBase::anim);
  }
};

}  // namespace Spanfolk::Cutscene
