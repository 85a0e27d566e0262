/*
 * Finds the skeleton and starts named animations on it for the derived characters.
 */
#include "game/gameplay/character/npc.h"

namespace Spanfolk::Gameplay::Character {

void NPC::Awake() {
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
}

void NPC::SetAnimation(const std::string& animation, bool loop, float timeScale) {
  if (animation == currentAnim) return;
  if (anim)
    if (auto entry = anim->state().SetAnimation(0, animation, loop)) entry->SetTimeScale(timeScale);
  // Recorded even without a skeleton, so currentAnim is the last name requested.
  currentAnim = animation;
}

SPANFOLK_REGISTER_COMPONENT(NPC);

}  // namespace Spanfolk::Gameplay::Character
