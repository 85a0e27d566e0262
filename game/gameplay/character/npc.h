#pragma once
// Base of the characters the hero meets on a boss level: a skeletal animation and the name of the
// animation last started on it.
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay::Character {

class NPC : public engine::Behaviour {
 public:
  engine::Ref<engine::SkeletonAnimation> anim;
  std::string currentAnim;

  void Awake() override;

  // Starts `animation` on track 0 unless it is the one last started (that one keeps running as it is).
  virtual void SetAnimation(const std::string& animation, bool loop, float timeScale = 1);

  static void Reflect(engine::Fields<NPC>& f) { f.Field("anim", &NPC::anim); }

 protected:
  template <class T>
  static void ReflectBase(engine::Fields<T>& f) {
    f.Field("anim", &NPC::anim);
  }
};

}  // namespace Spanfolk::Gameplay::Character
