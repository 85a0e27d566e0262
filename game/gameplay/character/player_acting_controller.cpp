/*
 * Plays scripted animations on the hero and walks him by tween instead of physics. WalkToPosition
 * returns at once; its sequence does the walk, then goes idle and runs the callback, which lets a
 * scene chain its next step.
 */
#include "game/gameplay/character/player_acting_controller.h"

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"
#include "game/publish.h"

namespace Spanfolk::Gameplay::Character {

void PlayerActingController::Awake() {
  Publish(*this, Instance);
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
}

// Compares with this driver's own record, so an animation started on the skeleton by other code
// goes unnoticed.
void PlayerActingController::SetAnimation(const std::string& animation, bool loop, float timeScale) {
  if (animation == currentAnimation) return;
  if (anim)
    if (auto entry = anim->state().SetAnimation(0, animation, loop)) entry->SetTimeScale(timeScale);
  currentAnimation = animation;
}

void PlayerActingController::WalkToPosition(glm::vec3 destination, float duration,
                                            std::function<void()> follwingAction) {
  StartSequence(_walkToPostion(destination, duration, std::move(follwingAction)));
}

engine::Sequence PlayerActingController::_walkToPostion(glm::vec3 destination, float duration,
                                                        std::function<void()> follwingAction) {
  engine::tweens::MoveX(transform(), destination.x, duration)->SetEase(engine::Ease::Linear);
  SetAnimation(walkNormal, true, 1);
  // Waits for the tween's own duration, so idle and the callback come as the move ends.
  co_await engine::Wait(duration);
  SetAnimation(idle, true, 1);
  if (follwingAction) follwingAction();
}

SPANFOLK_REGISTER_COMPONENT(PlayerActingController);

}  // namespace Spanfolk::Gameplay::Character
