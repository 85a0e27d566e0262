/*
 * Runs the third story as one timed coroutine: the kiss, the boss's arrival, the hero's lift into
 * the air, the kidnapping and the hero's exit. OnPlayingStory reports unset references and starts
 * Play regardless, because Play tests them before use. The boss's charge and flight are worked out
 * from where he and the girl stand, so they adapt to the scene's layout.
 */
#include "game/cutscene/story3.h"

#include <cmath>

#include "engine/time/sequence.h"
#include "engine/tween/tween.h"
#include "game/cutscene/story_moves.h"
#include "game/scene_names.h"

namespace Spanfolk::Cutscene {

namespace {
constexpr float kShort = 0.33f;
}

void Story3::OnPlayingStory() {
  ReportMissing(SceneNames::kStory3, {{"char_boy", bool(char_boy)},
                           {"char_girl", bool(char_girl)},
                           {"char_boss", bool(char_boss)},
                           {"anchorPos_bossGoingIn", bool(anchorPos_bossGoingIn)},
                           {"anchorPos_playFlying", bool(anchorPos_playFlying)}});
  StartSequence(Play());
}

engine::Sequence Story3::Play() {
  using engine::Ease;
  namespace tw = engine::tweens;
  co_await engine::NextFrame();
  if (char_boy) char_boy->PlayKissing();
  if (char_girl) char_girl->PlayKissing();
  co_await engine::Wait(kShort);
  co_await engine::Wait(1.2f);
  // 3, 4: the boss floats in; the hero is carried up in fright.
  if (char_boss) {
    char_boss->PlayWalkingBalloon();
    if (anchorPos_bossGoingIn)
      tw::MoveX(char_boss->transform(), anchorPos_bossGoingIn->transform().position().x, 2)->SetEase(Ease::Linear);
  }
  co_await engine::Wait(2);
  if (char_boss) char_boss->PlayLaughing();
  if (char_girl) char_girl->PlayScare();
  if (char_boy) {
    char_boy->PlayFlyingScare();
    if (anchorPos_playFlying) tw::MoveY(char_boy->transform(), anchorPos_playFlying->transform().position().y, 1.8f);
  }
  co_await engine::Wait(1.8f);
  // 5-7: he rams to where she stands and runs on four times as far, taking her along.
  const float d = char_girl && char_boss
                      ? std::abs(char_girl->transform().position().x - char_boss->transform().position().x)
                      : 0.0f;
  // The gap d is measured before the charge, which closes it. With the girl at 6 and the boss at
  // 2, d is 4: he covers 4 units in 0.5 s, then 16 in 2 s, the same average speed of 8 a second.
  const float t = 0.5f;
  co_await engine::Wait(kShort);
  if (char_boss) {
    char_boss->PlayRamming();
    if (char_girl) tw::MoveX(char_boss->transform(), char_girl->transform().position().x, t)->SetEase(Ease::Linear);
  }
  co_await engine::Wait(t);
  if (char_girl) char_girl->gameObject().SetActive(false);
  if (char_boss) {
    char_boss->PlayKidnapping();
    tw::MoveX(char_boss->transform(), char_boss->transform().position().x + 4 * d, 4 * t);
  }
  // 1.5 s of the 2 s run, so the camera turns to the hero while the boss is still on his way.
  co_await engine::Wait(3 * t);
  // 8-10: the hero, still aloft, turns angry and drifts up out of sight.
  if (char_boy) {
    char_boy->PlayFlyingAngry();
    CamDoMove(char_boy->transform().position(), 1.4f, Ease::Linear);
  }
  co_await engine::Wait(1.4f);
  // 6 units in 4 s, but the story ends after 1.8 s, so he is still rising when it finishes.
  if (char_boy) tw::MoveY(char_boy->transform(), char_boy->transform().position().y + 6, 4)->SetEase(Ease::Linear);
  co_await engine::Wait(1.8f);
  OnFinish();
}

SPANFOLK_REGISTER_COMPONENT(Story3);

}  // namespace Spanfolk::Cutscene
