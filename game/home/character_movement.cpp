/*
 * Runs an endless walk-and-pause loop as one coroutine started from Start. Each leg pairs a
 * position tween with a wait of the same length, and the targets are absolute offsets from the
 * starting x, so small timing errors don't add up.
 */
#include "game/home/character_movement.h"

#include "engine/core/log.h"
#include "engine/ui/ui_tweens.h"

namespace Spanfolk::Home::HomeUI {

void CharacterMovement::Start() {
  if (!mainRect) mainRect = GetComponent<engine::RectTransform>();
  if (!anim) anim = GetComponent<engine::SkeletonAnimation>();
  if (frighten.size() < 2) engine::LogWarning("CharacterMovement: fewer than two startled animations; the missing ones are skipped");
  startAnchorPosX = mainRect ? mainRect->anchoredPosition().x : 0;
  StartSequence(Pace());
}

engine::Sequence CharacterMovement::Pace() {
  const float x0 = startAnchorPosX;
  Play(walkFear);
  MoveTo(x0 + kReach);
  co_await engine::Wait(kWalk);
  Play(Frighten(0));
  Face(true);
  co_await engine::Wait(kPause);
  // The loop begins and ends at x0 + kReach, so it joins up with itself: four walks of 1.5 s and
  // four pauses of 1 s make a 10 s round. Frighten(0) plays at the two ends, Frighten(1) at the
  // middle.
  for (;;) {
    Face(true);
    MoveTo(x0);
    Play(walkFear);
    co_await engine::Wait(kWalk);
    Play(Frighten(1));
    co_await engine::Wait(kPause);
    Play(walkFear);
    MoveTo(x0 - kReach);
    co_await engine::Wait(kWalk);
    StopMove();
    Face(false);
    Play(Frighten(0));
    co_await engine::Wait(kPause);
    Play(walkFear);
    MoveTo(x0);
    co_await engine::Wait(kWalk);
    Play(Frighten(1));
    co_await engine::Wait(kPause);
    Play(walkFear);
    MoveTo(x0 + kReach);
    co_await engine::Wait(kWalk);
    Face(true);
    Play(Frighten(0));
    co_await engine::Wait(kPause);
  }
}

const std::string& CharacterMovement::Frighten(size_t i) const {
  // Returned by reference, so it must outlive the call; Play ignores the empty name and the
  // current animation carries on.
  static const std::string none;
  return i < frighten.size() ? frighten[i] : none;
}

void CharacterMovement::Play(const std::string& animation) {
  // Asking again for the running animation does not restart it.
  if (animation.empty() || animation == currentAnimation) return;
  currentAnimation = animation;
  if (anim) anim->state().SetAnimation(0, animation, true);
}

void CharacterMovement::Face(bool left) {
  if (!mainRect) return;
  glm::vec3 s = mainRect->transform().localScale();
  s.x = left ? -1.0f : 1.0f;
  mainRect->transform().SetLocalScale(s);
}

void CharacterMovement::StopMove() {
  if (mainRect) engine::tweens::Kill(mainRect.get());
}

void CharacterMovement::MoveTo(float x) {
  if (!mainRect) return;
  // An earlier tween still running on the rect would pull against the new one.
  StopMove();
  engine::tweens::AnchorPosX(*mainRect, x, kWalk)->SetEase(engine::Ease::Linear);
}

SPANFOLK_REGISTER_COMPONENT(CharacterMovement);

}  // namespace Spanfolk::Home::HomeUI
