/*
 * Plays the banner as a coroutine that ShowCelebrateText starts, using one index to pick the
 * picture, cheer and words. A missing picture ends the sequence before any sound or confetti,
 * while a missing clip only leaves out that sound.
 */
#include "game/gameplay/pass_bridge_celebrate.h"
#include "game/services/singleton.h"

#include "engine/tween/tween.h"

namespace Spanfolk::Gameplay {

namespace {
// The pointer leads into the caller's list, so it holds only while that list is unchanged.
template <class T>
const T* At(const std::vector<T>& list, int index) {
  return index >= 0 && index < static_cast<int>(list.size()) ? &list[static_cast<size_t>(index)] : nullptr;
}

void SetAlpha(engine::Image& image, float a) {
  glm::vec4 c = image.color();
  c.a = a;
  image.SetColor(c);
}
}  // namespace

void PassBridgeCelebrate::Awake() {
  Publish(*this, Instance);
  if (!imgCelebrate) imgCelebrate = GetComponent<engine::Image>();
  if (imgCelebrate) imgCelebrate->SetEnabled(false);
}

void PassBridgeCelebrate::Start() {
  if (!audioSource2) audioSource2 = gameObject().AddComponent<engine::AudioSource>();
}

void PassBridgeCelebrate::OnDestroy() {
  if (Instance.get() == this) Instance.reset();
}

void PassBridgeCelebrate::ShowCelebrateText(int bridgeCount) { StartSequence(DoShowCelebrate(bridgeCount)); }

engine::Sequence PassBridgeCelebrate::DoShowCelebrate(int bridgeCount) {
  const engine::Sprite* banner = At(sprCelebrates, bridgeCount);
  if (!banner || !imgCelebrate) co_return;
  engine::Image& img = *imgCelebrate;
  engine::Transform& t = img.transform();
  // The fade runs on the image and the scale on its transform, so both targets are cleared before
  // a new run.
  engine::tweens::Kill(&img);
  engine::tweens::Kill(&t);
  img.sprite = *banner;
  img.SetNativeSize();
  SetAlpha(img, 0);
  img.SetEnabled(true);
  engine::tweens::Fade(img, 1, 0.3f);
  engine::tweens::Scale(t, 1.7f, 0.25f);
  if (fxConfetti) fxConfetti->Play();
  if (audioSource) {
    audioSource->volume = 0.8f;
    if (const engine::AudioClip* c = At(fxCelebrate, bridgeCount)) audioSource->PlayOneShot(*c);
  }
  if (audioSource2)
    if (const engine::AudioClip* c = At(fxWords, bridgeCount)) audioSource2->PlayOneShot(*c);
  co_await engine::Wait(0.25f);
  // The image may be destroyed during a wait, which would leave img and t dangling.
  if (!imgCelebrate) co_return;
  engine::tweens::Scale(t, 1.0f, 0.25f);
  co_await engine::Wait(0.25f);
  if (!imgCelebrate) co_return;
  engine::tweens::Scale(t, 1.5f, 0.25f);
  // The scale reaches 1.7 at 0.25 s, 1.0 at 0.5 s and 1.5 at 0.75 s, while this fade ends at about
  // 1.1 s.
  engine::tweens::Fade(img, 0, 0.6f)->SetEase(engine::Ease::InQuint);
}

SPANFOLK_REGISTER_COMPONENT(PassBridgeCelebrate);

}  // namespace Spanfolk::Gameplay
