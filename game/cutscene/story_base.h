#pragma once
// The frame every story cut-scene shares: a white fade-in when the scene opens, camera moves and an
// x-only follow, flipping, fading and effects for the scripts, and the way out: the story is marked
// seen under `storyName` and "GameplayScene" loads, where the same level now plays without it.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/assets/scene_manager.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/camera.h"
#include "engine/time/sequence.h"
#include "engine/tween/tween.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace Spanfolk::Cutscene {

enum class CamFollow { X_ONLY = 0, X_AND_Y = 1 };

class StoryBase : public engine::Behaviour {
 public:
  static inline engine::Ref<StoryBase> Instance;
  // The fade-out hands the loaded level this long before it activates; the fallback loads it plainly
  // if it has not activated by then.
  static constexpr float kFadeSeconds = 1;
  static constexpr float kActivateAfter = 1.5f;
  static constexpr float kFallbackAfter = 2.5f;

  engine::Ref<engine::RectTransform> rect_imgTransit;

  void Awake() override;
  // Scripts that override it call this first.
  void Start() override;
  void FixedUpdate() override;
  void OnDestroy() override;

  // The script itself, started when the opening fade is done.
  virtual void OnPlayingStory() {}
  // Placement before the fade-in.
  virtual void SetUpBeforePlayingStory() {}

  const std::string& StoryName() const { return storyName; }
  bool finishing() const { return finishing_; }

  // A template, so each script lists these with its own fields.
  template <class T>
  static void Reflect(engine::Fields<T>& f) {
    f.Field("storyName", &StoryBase::storyName).Field("rect_imgTransit", &StoryBase::rect_imgTransit);
  }

 protected:
  std::string storyName;
  engine::Ref<engine::Image> img_transit;
  engine::Ref<engine::Camera> camMain;
  float camOgOrthorsize = engine::Camera::kDefaultOrthographicSize;
  glm::vec3 camOgPos{0, 0, -10};
  bool camFollowing = false;
  engine::Ref<engine::SceneObject> followingTarget;
  CamFollow camFollowMode = CamFollow::X_ONLY;

  void OnFinish();
  void DoMoveAndZoom(const glm::vec3& destination, float totalTime, float zoomSize);
  void DoMoveThenZoom(const glm::vec3& destination, float totalTime, float zoomSize);
  void CamDoMove(const glm::vec3& destination, float duration, engine::Ease ease);
  void CamStartFollowing(engine::SceneObject* target, CamFollow followMode);
  void CamStopFollowing();
  static void ChangeDirection(engine::Transform& target, int side);
  static glm::vec4 ConvertToTransparent(glm::vec4 color) { return {color.r, color.g, color.b, 0}; }
  static void PlayEffect(engine::SceneObject& parent);
  static void DoFadeGroupRenderer(engine::SceneObject& parent, float duration, float fade);

  // ---- shared steps of the scripts ----
  // The overlay's alpha to `alpha` over `duration` (after the opening it is black: 1 hides the scene).
  void FadeOverlay(float alpha, float duration);
  // The camera's orthographic size to `size` over `duration`, default easing.
  engine::Tween Zoom(float size, float duration);
  // Size and position back to what they were at start, together, default easing.
  void CameraHome(float duration);
  // The asynchronous load of "GameplayScene" started by OnFinish, for watching it.
  std::shared_ptr<engine::AsyncOperation> loading() const { return loading_; }

 private:
  engine::Sequence OpeningTransition();
  engine::Sequence FadeOutAndLoad();
  engine::Sequence FallbackLoad();
  void MarkSeen();

  bool finishing_ = false;
  std::shared_ptr<engine::AsyncOperation> loading_;
};

}  // namespace Spanfolk::Cutscene
