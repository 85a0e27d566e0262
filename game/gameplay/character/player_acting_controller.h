#pragma once
// A second animation and movement driver on the hero's object, for the scripted scene at the end of
// a boss level: it plays the hero's acting set and walks him by tweening his x.
#include <functional>
#include <glm/glm.hpp>
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace Spanfolk::Gameplay::Character {

class PlayerActingController : public engine::Behaviour {
 public:
  static inline engine::Ref<PlayerActingController> Instance;

  engine::Ref<engine::SkeletonAnimation> anim;
  std::string shoot = "shoot";
  std::string walkNormal = "walkNormal";
  std::string idle = "idle";
  std::string attack_baseBall = "attack_baseBall";
  std::string currentAnimation;

  void Awake() override;

  // Starts `animation` on track 0 unless it is the one this driver last started.
  void SetAnimation(const std::string& animation, bool loop, float timeScale = 1);
  void PlayerIdle() { SetAnimation(idle, false); }
  void AttackBaseBall() { SetAnimation(attack_baseBall, false); }
  void PlayerShoot() { SetAnimation(shoot, false); }
  // Tweens only x to `destination.x` in `duration` seconds, walking, then stands idle and runs
  // `follwingAction` if there is one.
  void WalkToPosition(glm::vec3 destination, float duration = 1, std::function<void()> follwingAction = {});

  static void Reflect(engine::Fields<PlayerActingController>& f) {
    f.Field("anim", &PlayerActingController::anim)
        .Field("shoot", &PlayerActingController::shoot)
        .Field("walkNormal", &PlayerActingController::walkNormal)
        .Field("idle", &PlayerActingController::idle)
        .Field("attack_baseBall", &PlayerActingController::attack_baseBall);
  }

 private:
  engine::Sequence _walkToPostion(glm::vec3 destination, float duration, std::function<void()> follwingAction);
};

}  // namespace Spanfolk::Gameplay::Character
