#include "game/cutscene/character_base.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace Spanfolk::Cutscene {

void CharacterBase::Awake() {
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
}

void CharacterBase::SetAnimation(const std::string& animation, bool loop, float timeScale) {
  if (animation == currentAnimation) return;
  if (!anim) {
    engine::LogError("Story character '" + name() + "': no skeleton to play \"" + animation + "\"");
    return;
  }
  // An unknown name is logged by the skeleton and leaves the pose as it was.
  if (engine::TrackEntryPtr entry = anim->state().SetAnimation(0, animation, loop)) {
    entry->SetTimeScale(timeScale);
    currentAnimation = animation;
  }
}

}  // namespace Spanfolk::Cutscene
