/*
 * Runs two UI animations: rings that grow and fade in turn beside a hand image, and a pulse of an
 * object's own scale. StartEffect shows the hand and starts the endless ring sequence, and
 * StopEffect ends it and hides everything. HandAnim ties its pulse to being enabled.
 */
#include "game/gameplay/tutorial/hand_guide_effect.h"

#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace Spanfolk::Gameplay::TutorialHandler {

void HandGuideEffect::StartEffect() {
  // A second start would run two ring loops over the same images.
  if (running_) return;
  if (img_hand) img_hand->gameObject().SetActive(true);
  if (holderRings) holderRings->SetActive(true);
  running_ = true;
  StartSequence(Rings());
}

engine::Sequence HandGuideEffect::Rings() {
  const size_t n = img_rings.size();
  if (n == 0) co_return;
  // With three rings each comes round again after 1.2 s, past its 0.8 s life; a single ring would
  // be restarted halfway.
  for (size_t k = 0;; k = (k + 1) % n) {
    engine::Image* ring = img_rings[k].get();
    if (ring) {
      ring->gameObject().SetActive(true);
      ring->transform().SetLocalScale(glm::vec3(kRingStart));
      // The first ring's colour serves them all; alpha returns to 1 because the last fade took it
      // to 0.
      glm::vec4 c = img_rings[0] ? img_rings[0]->color() : ring->color();
      c.a = 1;
      ring->SetColor(c);
      engine::tweens::Scale(ring->transform(), kRingEnd, kRingSeconds);
      engine::tweens::Fade(*ring, 0, kRingSeconds);
    }
    co_await engine::Wait(kRingEvery);
  }
}

void HandGuideEffect::StopEffect() {
  StopAllSequences();
  running_ = false;
  for (auto& ring : img_rings) {
    if (!ring) continue;
    // The scale tween belongs to the transform and the fade to the image, so each needs its own
    // kill.
    engine::tweens::Kill(&ring->transform());
    engine::tweens::Kill(ring.get());
    ring->transform().SetLocalScale(glm::vec3(kRingStart));
    ring->gameObject().SetActive(false);
  }
  if (img_hand) img_hand->gameObject().SetActive(false);
  if (holderRings) holderRings->SetActive(false);
}

void HandAnim::OnEnable() { pulse_ = StartSequence(Pulse()); }

void HandAnim::OnDisable() {
  StopSequence(pulse_);
  engine::tweens::Kill(&transform());
}

engine::Sequence HandAnim::Pulse() {
  for (bool small = true;; small = !small) {
    engine::tweens::Kill(&transform());
    // SetUpdate(true) puts the tween on unscaled time, in step with the real-time wait.
    engine::tweens::Scale(transform(), small ? kSmall : 1.0f, kHalfPeriod)->SetUpdate(true);
    co_await engine::WaitRealtime(kHalfPeriod);
  }
}

SPANFOLK_REGISTER_COMPONENT(HandGuideEffect);
SPANFOLK_REGISTER_COMPONENT(HandAnim);

}  // namespace Spanfolk::Gameplay::TutorialHandler
