/*
 * Runs the shared life of a cut-scene. Start records the camera's home, builds a full-screen
 * overlay and calls SetUpBeforePlayingStory behind it; the opening sequence then clears the
 * overlay and hands control to OnPlayingStory. A script drives the camera and fades through the
 * helpers, which share camMain and img_transit and do nothing when the one they need is missing.
 * OnFinish ends it with two sequences side by side: a covered background load and a later plain
 * load in case the first does not take over.
 */
#include "game/cutscene/story_base.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/prefs/prefs.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/ui_tweens.h"
#include "game/cutscene/story_moves.h"
#include "game/publish.h"
#include "game/scene_names.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::Cutscene {

namespace {
constexpr float kCameraZ = -10;
}  // namespace

void StoryBase::Awake() {
  Publish(*this, Instance);
  camMain = engine::Camera::main();
}

void StoryBase::OnDestroy() {
  // Instance may name another story by now, and that one must stay published.
  if (Instance.get() == this) Instance.reset();
}

void StoryBase::Start() {
  // Second chance for a camera that Awake did not find.
  if (!camMain) camMain = engine::Camera::main();
  if (camMain) {
    // Taken before SetUpBeforePlayingStory, so a script that places the camera there does not
    // change where CameraHome returns to.
    camOgOrthorsize = camMain->orthographicSize();
    camOgPos = camMain->transform().position();
  } else {
    engine::LogError("Story \"" + storyName + "\": no main camera; the camera stays put");
  }

  engine::SceneObject* canvasObj = world().CreateObject("Canvas");
  canvasObj->AddComponent<engine::RectTransform>();
  auto* canvas = canvasObj->AddComponent<engine::Canvas>();
  canvas->renderMode = engine::RenderMode::ScreenSpaceOverlay;
  canvas->sortingOrder = 100;  // over any UI the scene has
  engine::SceneObject* imageObj = world().CreateObject("Transition Image", &canvasObj->transform());
  auto* rect = imageObj->AddComponent<engine::RectTransform>();
  // Anchors on opposite corners with a zero size delta keep the image as large as the canvas at
  // any resolution.
  rect->SetAnchors({0, 0}, {1, 1});
  rect->SetPivot({0.5f, 0.5f});
  rect->SetAnchoredPosition({0, 0});
  rect->SetSizeDelta({0, 0});
  rect_imgTransit = rect;
  auto* image = imageObj->AddComponent<engine::Image>();
  image->SetColor({1, 1, 1, 1});
  // The image stays over the whole screen even when transparent, so it must not catch pointer
  // input.
  image->raycastTarget = false;
  img_transit = image;

  // The overlay is already opaque white here, so whatever the script places or moves is not seen
  // happening.
  SetUpBeforePlayingStory();
  StartSequence(OpeningTransition());
}

engine::Sequence StoryBase::OpeningTransition() {
  FadeOverlay(0, kFadeSeconds);
  co_await engine::Wait(kFadeSeconds);
  // The fade changed alpha only, leaving transparent white. Switching to transparent black makes a
  // script's later FadeOverlay(1, ...) darken the scene.
  if (img_transit) img_transit->SetColor({0, 0, 0, 0});
  OnPlayingStory();
}

void StoryBase::FixedUpdate() {
  if (!camFollowing || !camMain) return;
  if (!followingTarget) return;
  // Only x follows: the camera keeps its own height whatever the mode says.
  engine::Transform& cam = camMain->transform();
  const glm::vec3 from = cam.position();
  const glm::vec3 to(followingTarget->transform().position().x, from.y, kCameraZ);
  // Covers a tenth of what is left at each fixed step, so the camera slows as it nears: a gap of
  // 10 becomes 9, then 8.1. z eases to kCameraZ the same way.
  cam.SetPosition(from + (to - from) * 0.1f);
}

void StoryBase::FadeOverlay(float alpha, float duration) {
  if (!img_transit) return;
  // Ends a fade still running, or two tweens would write the same alpha.
  engine::tweens::Kill(img_transit.get());
  engine::tweens::Fade(*img_transit, alpha, duration);
}

// Gives null when there is no camera, so a caller that chains settings onto the result must check
// it first.
engine::Tween StoryBase::Zoom(float size, float duration) {
  if (!camMain) return nullptr;
  engine::Camera* cam = camMain.get();
  return engine::tweens::Float(
      *cam, [cam] { return cam->orthographicSize(); }, [cam](float s) { cam->SetOrthographicSize(s); }, size, duration);
}

void StoryBase::CameraHome(float duration) {
  if (!camMain) return;
  Zoom(camOgOrthorsize, duration);
  // Restores the saved z too, unlike the other moves, which put kCameraZ in place of the
  // destination's z.
  engine::tweens::Move(camMain->transform(), camOgPos, duration);
}

void StoryBase::DoMoveAndZoom(const glm::vec3& destination, float totalTime, float zoomSize) {
  if (!camMain) return;
  engine::tweens::Move(camMain->transform(), {destination.x, destination.y, kCameraZ}, totalTime);
  Zoom(zoomSize, totalTime);
}

void StoryBase::DoMoveThenZoom(const glm::vec3& destination, float totalTime, float zoomSize) {
  if (!camMain) return;
  // The move takes the first half and the zoom the second: with totalTime 4, the zoom is due after
  // 2 seconds and lasts 2.
  const float half = totalTime * 0.5f;
  engine::tweens::Move(camMain->transform(), {destination.x, destination.y, kCameraZ}, half);
  StartSequence(Ultils::ActionHelper::StartAction([this, zoomSize, half] { Zoom(zoomSize, half); }, half));
}

void StoryBase::CamDoMove(const glm::vec3& destination, float duration, engine::Ease ease) {
  if (!camMain) return;
  engine::tweens::Move(camMain->transform(), {destination.x, destination.y, kCameraZ}, duration)->SetEase(ease);
}

void StoryBase::CamStartFollowing(engine::SceneObject* target, CamFollow followMode) {
  camFollowing = true;
  followingTarget = target;
  camFollowMode = followMode;
}

void StoryBase::CamStopFollowing() {
  followingTarget.reset();
  camFollowing = false;
}

void StoryBase::ChangeDirection(engine::Transform& target, int side) {
  glm::vec3 scale = target.localScale();
  // Dropping the old sign first makes the result depend on side alone, so repeating a call does
  // not flip back: -2 with side 1 gives 2, and again 2. side should be 1 or -1, as other values
  // also change the size.
  scale.x = std::abs(scale.x) * static_cast<float>(side);
  target.SetLocalScale(scale);
}

void StoryBase::PlayEffect(engine::SceneObject& parent) {
  if (auto* own = parent.GetComponent<engine::ParticleSystem>()) own->Play();
  // Goes one level down; deeper descendants are not visited here.
  for (engine::Transform* child : parent.transform().children())
    if (auto* ps = child->gameObject().GetComponent<engine::ParticleSystem>()) ps->Play();
}

void StoryBase::DoFadeGroupRenderer(engine::SceneObject& parent, float duration, float fade) {
  for (engine::Transform* child : parent.transform().children()) {
    engine::SceneObject& obj = child->gameObject();
    if (auto* sr = obj.GetComponent<engine::SpriteRenderer>()) {
      engine::tweens::Kill(sr);
      // A fade to exactly 1 restarts from invisible, even if the sprite was partly shown. Any
      // other target starts from the current alpha.
      if (fade == 1) sr->color.a = 0;
      FadeSprite(*sr, fade, duration);
    }
    if (auto* group = obj.GetComponent<engine::CanvasGroup>()) {
      engine::tweens::Kill(group);
      if (fade == 1) group->SetAlpha(0);
      engine::tweens::FadeGroup(*group, fade, duration);
    }
  }
}

void StoryBase::OnFinish() {
  // A second call would start a second load and a second fallback.
  if (finishing_) return;
  finishing_ = true;
  CamStopFollowing();
  StartSequence(FadeOutAndLoad());
  // If the new scene activates at kActivateAfter, this story goes away before the longer wait ends
  // and the second load never runs.
  StartSequence(FallbackLoad());
}

// Both ways out call this; writing the same 1 twice changes nothing.
void StoryBase::MarkSeen() {
  if (storyName.empty()) {
    engine::LogError("Story on '" + name() + "' has no storyName; it cannot be marked seen");
    return;
  }
  engine::Prefs::SetInt(storyName, 1);
}

engine::Sequence StoryBase::FadeOutAndLoad() {
  MarkSeen();
  loading_ = engine::Scenes().LoadSceneAsync(SceneNames::kGameplay);
  // Holds the level back once loaded; otherwise it could cut in before the fade has covered the
  // screen.
  if (loading_) loading_->allowSceneActivation = false;
  if (img_transit) {
    // Begins from transparent white, so the way out is white although the overlay turned black
    // after the opening. The fade takes 1 of the 1.5 seconds waited, leaving half a second fully
    // covered.
    img_transit->SetColor({1, 1, 1, 0});
    FadeOverlay(1, kFadeSeconds);
  }
  co_await engine::Wait(kActivateAfter);
  if (loading_) loading_->allowSceneActivation = true;
}

engine::Sequence StoryBase::FallbackLoad() {
  co_await engine::Wait(kFallbackAfter);
  // Still here: the background load has not activated.
  engine::Log("Story \"" + storyName + "\": the level has not loaded in the background; loading it now");
  MarkSeen();
  engine::Scenes().LoadScene(SceneNames::kGameplay);
}

SPANFOLK_REGISTER_COMPONENT(StoryBase);

}  // namespace Spanfolk::Cutscene
