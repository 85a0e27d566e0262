/*
 * Runs the first story as one timed coroutine: camera moves, a change of stage behind a dark
 * overlay, the letter's landing and four thought bubbles. Tweens and fades are started and left to
 * run, and a wait of the same length after them keeps the script in step, so a changed duration
 * usually has to be changed in both places. Scene references are tested before use, so a missing
 * one drops its part of the show while the waits still run. The blur ramp is a sequence of its own
 * that plays beside the main one.
 */
#include "game/cutscene/story1.h"

#include "engine/core/log.h"
#include "engine/time/sequence.h"
#include "engine/tween/tween.h"
#include "game/cutscene/story_moves.h"
#include "game/scene_names.h"

namespace Spanfolk::Cutscene {

namespace {
constexpr float kShort = 0.33f;

void SetActive(const engine::Ref<engine::SceneObject>& obj, bool on) {
  if (obj) obj->SetActive(on);
}
// The fallback is what the caller wants when the anchor is missing: the camera's home, or the
// object's present place so that it does not travel.
glm::vec3 PositionOf(const engine::Ref<engine::SceneObject>& obj, const glm::vec3& fallback) {
  return obj ? obj->transform().position() : fallback;
}
}  // namespace

// A null material ends the ramp at once. Each step writes first and waits after: with a duration
// of 0.6 the waits are about 0.017 s, the first write is 0.05 and the full 1.8 comes after 35
// waits, just before the duration is up.
engine::Sequence TurnOnBlur(engine::Material* material, float duration) {
  if (!material) co_return;
  material->SetFloat("_BumpAmt", 128);
  // Counted in whole steps: a float summed 0.05 at a time is still just under 1.8 after 36 additions
  // and would take a 37th, past the ramp's end and its duration.
  constexpr int kSteps = 36;
  for (int step = 1; step <= kSteps; ++step) {
    material->SetFloat("_Size", 1.8f * static_cast<float>(step) / kSteps);
    co_await engine::Wait(duration / kSteps);
  }
}

void Story1::Start() { StoryBase::Start(); }

// Frames the close-up that the story opens on. The depth of -10 is the same one the pan in Play
// uses, so that pan moves the camera in x and y alone.
void Story1::SetUpBeforePlayingStory() {
  if (!camMain) return;
  const glm::vec3 at = PositionOf(zoomStartAnchor, camMain->transform().position());
  camMain->transform().SetPosition({at.x, at.y, -10});
  camMain->SetOrthographicSize(2);
}

// Lists the references by name with whether they are set, then starts the story whatever the
// outcome, since Play copes with gaps.
void Story1::OnPlayingStory() {
  ReportMissing(SceneNames::kStory1, {{"stage1", bool(stage1)},
                           {"stage2", bool(stage2)},
                           {"stage3", bool(stage3)},
                           {"zoomStartAnchor", bool(zoomStartAnchor)},
                           {"zoomEndAnchor", bool(zoomEndAnchor)},
                           {"zoomAnchor_calenderDate", bool(zoomAnchor_calenderDate)},
                           {"posAnchor_lovePaper", bool(posAnchor_lovePaper)},
                           {"anchorPos_boyGoIn", bool(anchorPos_boyGoIn)},
                           {"obj_lovePaper", bool(obj_lovePaper)},
                           {"obj_lovePaperEffect", bool(obj_lovePaperEffect)},
                           {"char_boy", bool(char_boy)},
                           {"renderer_blur", bool(renderer_blur)},
                           {"gr_whatToBy", bool(gr_whatToBy)},
                           {"gr_buyDiamon", bool(gr_buyDiamon)},
                           {"gr_noMoney", bool(gr_noMoney)},
                           {"gr_miningIdea", bool(gr_miningIdea)}});
  StartSequence(Play());
}

// One bubble: 0.6 s fading in, the hero's reaction, 1.4 s to read it, 0.4 s fading out and a short
// pause, 2.73 s in all. A missing group returns at once and skips the reaction too. The group is
// taken by value because a coroutine keeps its own copy of such a parameter across its waits.
engine::Sequence Story1::ThoughtBubble(engine::Ref<engine::SceneObject> group, void (CharacterMain::*reaction)()) {
  if (!group) co_return;
  group->SetActive(true);
  DoFadeGroupRenderer(*group, 0.6f, 1);
  co_await engine::Wait(0.6f);
  if (char_boy) (char_boy.get()->*reaction)();
  co_await engine::Wait(1.4f);
  DoFadeGroupRenderer(*group, 0.4f, 0);
  co_await engine::Wait(0.4f);
  group->SetActive(false);
  co_await engine::Wait(kShort);
}

engine::Sequence Story1::Play() {
  // 1: a look at the street.
  co_await engine::Wait(kShort);
  co_await engine::Wait(0.5f);
  co_await engine::Wait(kShort);
  // 2, 3: along the street, then the whole view.
  if (camMain) {
    const glm::vec3 end = PositionOf(zoomEndAnchor, camOgPos);
    engine::tweens::Move(camMain->transform(), {end.x, end.y, -10}, 2.5f)->SetEase(engine::Ease::Linear);
  }
  // As long as the pan above, so the camera has arrived before it is sent home.
  co_await engine::Wait(2.5f);
  co_await engine::Wait(kShort);
  CameraHome(1);
  co_await engine::Wait(1);
  co_await engine::Wait(kShort);
  // 4, 5: into his room.
  FadeOverlay(1, 1);
  co_await engine::Wait(1);
  // The stages are swapped after the overlay's full second of fading in, which hides the cut. The
  // letter and its sparkle are put away here for their entrance later.
  SetActive(stage1, false);
  SetActive(stage2, true);
  SetActive(obj_lovePaper, false);
  SetActive(obj_lovePaperEffect, false);
  FadeOverlay(0, 1);
  co_await engine::Wait(1);
  co_await engine::Wait(kShort);
  // 6: the date on the calendar.
  DoMoveAndZoom(PositionOf(zoomAnchor_calenderDate, camOgPos), 1.2f, 1.4f);
  co_await engine::Wait(1.2f);
  co_await engine::Wait(kShort);
  // 7-10: the love letter lands with a sparkle.
  CamDoMove(PositionOf(posAnchor_lovePaper, camOgPos), 0.6f, engine::Ease::Linear);
  Zoom(3.5f, 0.6f);
  co_await engine::Wait(0.6f);
  engine::SpriteRenderer* paper = obj_lovePaper ? obj_lovePaper->GetComponent<engine::SpriteRenderer>() : nullptr;
  // Made transparent while still inactive, so the letter does not flash up at full strength when
  // it is switched on below.
  if (paper) paper->color.a = 0;
  if (obj_lovePaper) obj_lovePaper->transform().SetLocalScale(glm::vec3(2));
  co_await engine::Wait(kShort);
  if (obj_lovePaper) {
    obj_lovePaper->SetActive(true);
    // From twice its size down to 1. InQuint starts slowly: halfway through, only 0.5 to the fifth
    // power, about 3%, of the shrinking is done, so the letter seems to drop at the end.
    engine::tweens::Scale(obj_lovePaper->transform(), 1, 1)->SetEase(engine::Ease::InQuint);
    if (paper) FadeSprite(*paper, 1, 1);
  }
  co_await engine::Wait(1);
  if (obj_lovePaperEffect) {
    obj_lovePaperEffect->SetActive(true);
    PlayEffect(*obj_lovePaperEffect);
  }
  co_await engine::Wait(kShort);
  CameraHome(0.8f);
  co_await engine::Wait(0.8f);
  // 12, 13: he walks in; the room goes out of focus behind him.
  mat_blur = renderer_blur ? renderer_blur->material() : nullptr;
  if (renderer_blur && !mat_blur) engine::LogError("Story1: the blur renderer has no material; no blur");
  // Hidden before the stage comes on, so the room is seen empty for a moment before he walks in.
  if (char_boy) char_boy->gameObject().SetActive(false);
  SetActive(stage3, true);
  co_await engine::Wait(kShort);
  if (char_boy) {
    char_boy->gameObject().SetActive(true);
    const float x = PositionOf(anchorPos_boyGoIn, char_boy->transform().position()).x;
    engine::tweens::LocalMoveX(char_boy->transform(), x, 0.6f)->SetEase(engine::Ease::Linear);
  }
  // Not awaited: the blur builds up during his walk, and the wait below covers both.
  StartSequence(TurnOnBlur(mat_blur, 0.6f));
  co_await engine::Wait(0.6f);
  co_await engine::Wait(kShort);
  // 14: what to buy, a diamond ring, no money, the mining idea.
  co_await ThoughtBubble(gr_whatToBy, &CharacterMain::PlayThinkingFail);
  // Awaiting one bubble before the next keeps them from overlapping; with the four groups set they
  // take about 10.9 s.
  co_await ThoughtBubble(gr_buyDiamon, &CharacterMain::PlayThinkingSuccess);
  co_await ThoughtBubble(gr_noMoney, &CharacterMain::PlaySad);
  co_await ThoughtBubble(gr_miningIdea, &CharacterMain::PlayHappyCrying);
  OnFinish();
}

SPANFOLK_REGISTER_COMPONENT(Story1);

}  // namespace Spanfolk::Cutscene
