/*
 * Times the alligator's bite to the hero's fall. OnStart places the alligator, starts its fade-in
 * and works out the height at which the bite must begin; Update then watches the hero and starts
 * the bite once, when he reaches that height. From there everything runs on delayed actions: the
 * roar, the hero being eaten and the change to the looping animation.
 */
#include "game/gameplay/character/alligator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/character/character_controller.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::Gameplay::Character {

BiteTiming BiteTiming::Of(float heroY, float alligatorY) {
  BiteTiming t;
  // Example: hero at 10 and alligator at 0 give a distance of 5.75 and a fall of about 1.08 s. The
  // bite must start about 0.26 s into it, when the hero has dropped 0.33 to y 9.67.
  t.distance = std::fabs(heroY - alligatorY - kMouthHeight);
  t.totalTime = std::sqrt(2 * t.distance / kGravity);
  t.timeToStartAnim = t.totalTime - kBiteSeconds;
  t.distanceYWhenStartAnim = heroY - 0.5f * kGravity * t.timeToStartAnim * t.timeToStartAnim;
  return t;
}

namespace {
void PlaySplash() {
  if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::WATER_SPLASH, 1);
}
}  // namespace

void Alligator::Awake() {
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
  if (!renderer) renderer = anim;
}

void Alligator::Start() {
  if (CharacterController* hero = CharacterController::Instance.get()) player = &hero->gameObject();
  // The nearest BridgeController above takes this alligator as its own; the search starts at the
  // parent, not at this object.
  for (engine::Transform* t = transform().parent(); t; t = t->parent())
    if (auto* stage = t->gameObject().GetComponent<BridgeController>()) {
      currentBridge = stage;
      stage->alligator = this;
      break;
    }
  if (renderer) renderer->SetEnabled(false);
}

void Alligator::OnStart(engine::Transform& target) {
  player = &target.gameObject();
  glm::vec3 p = transform().position();
  // Only x changes, so the alligator's own height still holds for the timing below.
  p.x = target.position().x + kRightOfHero;
  transform().SetPosition(p);
  if (renderer) renderer->SetEnabled(true);
  StartSequence(FadeIn(kFadeSeconds));

  yPosGetPlayer = target.position().y;
  const BiteTiming timing = BiteTiming::Of(yPosGetPlayer, p.y);
  distance = timing.distance;
  totalTime = timing.totalTime;
  startActing = true;
  timeToStartAnim = timing.timeToStartAnim;
  distanceYWhenStartAnim = timing.distanceYWhenStartAnim;
}

void Alligator::Update() {
  if (!startActing || hasStartedEating || !player) return;
  // The bite is started by the hero's height, not by a clock.
  if (player->transform().position().y > distanceYWhenStartAnim) return;
  hasStartedEating = true;
  StartEating();
}

void Alligator::StartEating() {
  if (anim) anim->state().SetAnimation(0, eat, false);
  Splash();
  After(BiteTiming::kBiteSeconds, [] {
    // The hero is looked up when the action fires, as he may be gone by then.
    if (CharacterController* hero = CharacterController::Instance.get()) hero->GetEaten();
  });
  After(kRoarDelay, [] {
    if (auto* audio = AudioManager::Instance.get()) audio->PlaySound(SoundID::ALLIGATOR_ROAR, 1);
  });
  After(kChewDelay, [this] {
    if (anim) anim->state().SetAnimation(0, eat_idle, true);
    Splash();
  });
}

void Alligator::Splash() {
  for (int i = 0; i < 2; ++i) {
    PlaySplash();
    After(static_cast<float>(i) * kSplashGap, PlaySplash);
  }
}

void Alligator::After(float seconds, std::function<void()> action) {
  StartSequence(Ultils::ActionHelper::StartAction(std::move(action), seconds));
}

// Raises alpha from 0 to 1 in 20 steps of 0.05 and leaves the other channels alone; a duration of
// 0.8 s means a step every 0.04 s.
engine::Sequence Alligator::FadeIn(float duration) {
  if (!anim) co_return;
  glm::vec4 color = anim->color();
  engine::Log("Alligator colour (" + std::to_string(color.r) + ", " + std::to_string(color.g) + ", " +
              std::to_string(color.b) + ", " + std::to_string(color.a) + ")");
  color.a = 0;
  anim->SetColor(color);
  while (color.a < 1) {
    co_await engine::Wait(duration / 20);
    // The skeleton can be destroyed during a wait, so it is checked again after each one.
    if (!anim) co_return;
    color.a = std::min(1.0f, color.a + 0.05f);
    // A tiny float shortfall after 20 rounds would cost one more wait for nothing.
    if (color.a > 0.999f) color.a = 1;
    anim->SetColor(color);
  }
}

SPANFOLK_REGISTER_COMPONENT(Alligator);

}  // namespace Spanfolk::Gameplay::Character
