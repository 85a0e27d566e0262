#pragma once
// The boss of a rock mini-game: the first stone that hits it kills it and wins the level.
#include <string>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

namespace Spanfolk::MiniGame {

class Boss : public engine::Behaviour {
 public:
  static constexpr float kEndcardDelay = 2;

  engine::Ref<engine::SkeletonAnimation> anim;
  std::string die;
  std::string currentAnimation;
  bool isWin = false;

  void OnCollisionEnter2D(const engine::Collision2D& collision) override;
  void SetAnimation(const std::string& animationName, bool loop, float timeScale);

  static void Reflect(engine::Fields<Boss>& f) { f.Field("anim", &Boss::anim).Field("die", &Boss::die); }

 private:
  void Win();
  engine::Sequence Celebrate();
};

}  // namespace Spanfolk::MiniGame
