/*
 * Runs the second story as one timed coroutine over two stages, with the cut between them made
 * under the dark overlay. OnPlayingStory fetches the blur material, reports what the scene lacks
 * and starts Play, which reads that material from the member. Moves and fades run by themselves
 * while Play waits; some waits are shorter than the move before them on purpose, so that the next
 * action overlaps it. A missing actor or anchor drops its own action and leaves the timing as it
 * was.
 */
#include "game/cutscene/story2.h"

#include <algorithm>

#include "engine/time/sequence.h"
#include "engine/tween/tween.h"
#include "game/cutscene/story1.h"
#include "game/cutscene/story_moves.h"
#include "game/scene_names.h"

namespace Spanfolk::Cutscene {

namespace {
constexpr float kShort = 0.33f;
}

void Story2::OnPlayingStory() {
  // Fetched before the report, which tells whether it was found, and before Play, which hands it
  // to the blur ramp.
  mat_blur = renderer_matBlur ? renderer_matBlur->material() : nullptr;
  // The empty test is needed because all_of is true for an empty list, which would pass a bridge
  // with no planks as complete.
  const bool planks =
      !rb_roads.empty() && std::all_of(rb_roads.begin(), rb_roads.end(), [](const auto& rb) { return bool(rb); });
  // The entry for the material counts as present when the renderer itself is missing, so that one
  // gap is not reported twice.
  ReportMissing(SceneNames::kStory2, {{"char_boy", bool(char_boy)},
                           {"char_boy2", bool(char_boy2)},
                           {"char_girl", bool(char_girl)},
                           {"char_boss", bool(char_boss)},
                           {"renderer_matBlur", bool(renderer_matBlur)},
                           {"stage1", bool(stage1)},
                           {"stage2", bool(stage2)},
                           {"background2", bool(background2)},
                           {"anchorPos_charBoy", bool(anchorPos_charBoy)},
                           {"anchorPos_ring", bool(anchorPos_ring)},
                           {"anchorPos_toGirlPos", bool(anchorPos_toGirlPos)},
                           {"anchorPos_passBridge", bool(anchorPos_passBridge)},
                           {"renderer_fadeBlack", bool(renderer_fadeBlack)},
                           {"renderer_ring", bool(renderer_ring)},
                           {"renderer_ringLight", bool(renderer_ringLight)},
                           {"gr_theProposal", bool(gr_theProposal)},
                           {"a material on renderer_matBlur", !renderer_matBlur || mat_blur},
                           {"rb_roads", planks}});
  StartSequence(Play());
}

engine::Sequence Story2::Play() {
  using engine::Ease;
  namespace tw = engine::tweens;
  co_await engine::NextFrame();
  co_await engine::Wait(kShort);
  // 2-6: he comes in with the ring; the scene darkens and blurs around it.
  if (char_boy && anchorPos_charBoy)
    tw::Move(char_boy->transform(), anchorPos_charBoy->transform().position(), 1)->SetEase(Ease::Linear);
  // Shorter than the walk of 1 s, so the blur sets in during his last 0.2 s. The ramp is not
  // awaited and goes on under the ring's entrance.
  co_await engine::Wait(0.8f);
  StartSequence(TurnOnBlur(mat_blur, 0.8f));
  co_await engine::Wait(kShort);
  if (renderer_ring) {
    renderer_ring->gameObject().SetActive(true);
    if (anchorPos_ring) tw::Move(renderer_ring->transform(), anchorPos_ring->transform().position(), 1.2f);
  }
  if (char_boy) char_boy->PlayHappyCrying();
  if (renderer_fadeBlack) FadeSprite(*renderer_fadeBlack, 0.5f, 1.2f);
  co_await engine::Wait(1.2f);
  if (renderer_ringLight) {
    renderer_ringLight->gameObject().SetActive(true);
    // Set to 0 with no wait after the switch-on, so the light fades in from nothing.
    renderer_ringLight->color.a = 0;
    FadeSprite(*renderer_ringLight, 1, 0.2f);
  }
  co_await engine::Wait(1.4f);
  if (char_boy) char_boy->PlayThinkingSuccess();
  if (renderer_ringLight) FadeSprite(*renderer_ringLight, 0, 0.2f);
  if (renderer_fadeBlack) FadeSprite(*renderer_fadeBlack, 0, 0.2f);
  if (renderer_ring && char_boy) {
    // 2.2 times 2.5 is 5.5 units along his own up direction. The ring flies there while shrinking
    // to nothing, and the wait below lasts as long as both tweens.
    const glm::vec3 up = char_boy->transform().up() * 2.2f * 2.5f;
    tw::Move(renderer_ring->transform(), char_boy->transform().position() + up, 0.7f);
    tw::Scale(renderer_ring->transform(), 0, 0.7f);
  }
  co_await engine::Wait(0.7f);
  co_await engine::Wait(kShort);
  // 7, 8: the thought of proposing.
  if (gr_theProposal) {
    gr_theProposal->SetActive(true);
    DoFadeGroupRenderer(*gr_theProposal, 0.6f, 1);
  }
  if (char_boy) char_boy->PlayThinkingLove();
  co_await engine::Wait(0.6f);
  co_await engine::Wait(1.2f);
  if (gr_theProposal) DoFadeGroupRenderer(*gr_theProposal, 0.6f, 0);
  co_await engine::Wait(0.6f);
  // 9, 10: to the river bank where she waits; the far background travels with the camera.
  FadeOverlay(1, 1);
  co_await engine::Wait(1);
  if (stage1) stage1->SetActive(false);
  // Hung on the camera while the overlay covers the view, and before the second stage is shown, so
  // the change of parent is not seen.
  if (background2 && camMain) background2->transform().SetParent(&camMain->transform());
  if (stage2) stage2->SetActive(true);
  FadeOverlay(0, 1);
  // Waits a third of a second of the overlay's 1 s fade, so he is already walking as the picture
  // clears.
  co_await engine::Wait(kShort);
  // 11-13: he walks up to her, proposes, they kiss.
  if (char_boy2) {
    // The camera follows for the 2 s of the walk and is released after the wait. Following in x
    // alone keeps his vertical movement out of the picture's.
    CamStartFollowing(&char_boy2->gameObject(), CamFollow::X_ONLY);
    char_boy2->PlayWalkingProposal();
    if (anchorPos_toGirlPos)
      tw::MoveX(char_boy2->transform(), anchorPos_toGirlPos->transform().position().x, 2)->SetEase(Ease::Linear);
  }
  co_await engine::Wait(2);
  CamStopFollowing();
  if (char_boy2) char_boy2->PlayProposing();
  if (char_girl) char_girl->PlayHappyProposal();
  co_await engine::Wait(2.5f);
  if (char_boy2) char_boy2->PlayKissing();
  if (char_girl) char_girl->PlayKissing();
  co_await engine::Wait(1);
  // 14-16: the boss rams him, laughs and runs off with her.
  if (char_boss) {
    char_boss->gameObject().SetActive(true);
    char_boss->PlayRamming();
    // The target is the hero's x at this moment, which holds because his own walk has ended. The
    // 1.4 s wait after it brings the fall at the moment of contact.
    if (char_boy2) tw::MoveX(char_boss->transform(), char_boy2->transform().position().x, 1.4f)->SetEase(Ease::Linear);
  }
  co_await engine::Wait(1.4f);
  if (char_boss) {
    ChangeDirection(char_boss->transform(), +1);
    char_boss->PlayLaughing();
  }
  if (char_girl) char_girl->PlayScare();
  if (char_boy2) char_boy2->PlayFallToGround();
  co_await engine::Wait(1);
  if (char_boss) {
    ChangeDirection(char_boss->transform(), -1);
    CamStartFollowing(&char_boss->gameObject(), CamFollow::X_ONLY);
    char_boss->PlayKidnapping();
  }
  // Her own object goes as the kidnapping animation starts, so she is not left standing on the
  // bank.
  if (char_girl) char_girl->gameObject().SetActive(false);
  if (char_boss && anchorPos_passBridge)
    tw::MoveX(char_boss->transform(), anchorPos_passBridge->transform().position().x, 2)->SetEase(Ease::Linear);
  co_await engine::Wait(2);
  // 17: the bridge falls apart behind him.
  for (auto& rb : rb_roads) {
    // One unset plank is passed over and the others still fall.
    if (!rb) continue;
    // The body has to be dynamic before the torque, since physics does not turn a static or
    // kinematic body by torque.
    rb->SetBodyType(engine::RigidbodyType2D::Dynamic);
    rb->AddTorque(kPlankTorque);
  }
  // Starts from where the last run ended: 15 units in 3 s is 5 units a second. The two waits left,
  // 1 s and 2 s, last exactly as long.
  if (char_boss) tw::MoveX(char_boss->transform(), char_boss->transform().position().x + 15, 3)->SetEase(Ease::Linear);
  CamStopFollowing();
  co_await engine::Wait(1);
  // 18, 19: the hero gets up angry.
  if (char_boy2) {
    char_boy2->PlayAngry();
    // Following was stopped above; otherwise it and this tween would both be setting the camera's
    // x.
    if (camMain) tw::MoveX(camMain->transform(), char_boy2->transform().position().x, 2);
  }
  co_await engine::Wait(2);
  // Comes last, once the camera has had its 2 s to reach the hero.
  OnFinish();
}

SPANFOLK_REGISTER_COMPONENT(Story2);

}  // namespace Spanfolk::Cutscene
