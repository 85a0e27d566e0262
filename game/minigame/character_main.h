#pragma once
// The mini-game character: the hero's skeleton standing at the template's spawn point, celebrating
// with one of its happy animations when the mini-game is won.
#include <string>
#include <vector>

#include "engine/anim/skeleton_animation.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::MiniGame {

class CharacterMain : public engine::Behaviour {
 public:
  static inline engine::Ref<CharacterMain> Instance;

  engine::Ref<engine::SkeletonAnimation> anim;
  std::vector<std::string> happyWin;
  std::string currentAnimation;

  void Awake() override;

  // A celebration picked at random from happyWin, looping, with the celebration sound.
  void PlayHappy();
  // Does nothing when `animationName` is the one last set, so a playing animation is not restarted.
  void SetAnimation(const std::string& animationName, bool loop, float timeScale);

  static void Reflect(engine::Fields<CharacterMain>& f) {
    f.Field("anim", &CharacterMain::anim).Field("happyWin", &CharacterMain::happyWin);
  }
};

}  // namespace Spanfolk::MiniGame
