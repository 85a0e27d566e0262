/*
 * Tries out the alligator's bite on a falling player object. Start works out from the two heights
 * when the bite must begin, and Update watches the player's height and fires it once.
 */
#include "game/gameplay/character/test_alligator_anim.h"

#include "engine/core/log.h"
#include "game/gameplay/character/alligator.h"
#include "game/ultils/action_helper.h"

using Spanfolk::Gameplay::Character::Alligator;
using Spanfolk::Gameplay::Character::BiteTiming;

void TestAlligatorAnim::Start() {
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
  if (!player) {
    engine::LogError("TestAlligatorAnim on " + name() + ": no player object to time the bite for");
    return;
  }
  const BiteTiming t = BiteTiming::Of(player->transform().position().y, transform().position().y);
  distance = t.distance;
  totalTime = t.totalTime;
  timeToStartAnim = t.timeToStartAnim;
  distanceYWhenStartAnim = t.distanceYWhenStartAnim;
  engine::Log("total time " + std::to_string(totalTime) + " " + std::to_string(distanceYWhenStartAnim));
  // A negative start time means there is no room for the bite, so Update never acts.
  startActing = timeToStartAnim >= 0;
}

void TestAlligatorAnim::Update() {
  if (!startActing || hasStartedEating || !player) return;
  // With a threshold of 2, a player at 2.1 is still awaited and one at 2 is bitten.
  if (player->transform().position().y > distanceYWhenStartAnim) return;
  hasStartedEating = true;
  if (anim) anim->state().SetAnimation(0, eat, false);
  // The closure holds its own reference, so changing player later does not alter who gets hidden.
  engine::Ref<engine::SceneObject> target = player;
  StartSequence(Spanfolk::Ultils::ActionHelper::StartAction(
      [target] {
        if (target) target->SetActive(false);
      },
      BiteTiming::kBiteSeconds));
  // This delay also counts from the start of the bite, not from the player's disappearance.
  StartSequence(Spanfolk::Ultils::ActionHelper::StartAction(
      [this] {
        if (anim) anim->state().SetAnimation(0, eat_idle, true);
      },
      Alligator::kChewDelay));
}

SPANFOLK_REGISTER_COMPONENT(TestAlligatorAnim);
