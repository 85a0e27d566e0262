#include "game/ultils/scale_up_down_anim.h"

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"

namespace Spanfolk::Ultils {

namespace {
constexpr float kDownSeconds = 0.5f;
constexpr float kUpSeconds = 0.8f;
}  // namespace

void ScaleUpDownAnim::Awake() {
  // Until Start records it, the scale the object was made with.
  originalScale = glm::vec2(transform().localScale());
}

void ScaleUpDownAnim::Start() { originalScale = glm::vec2(transform().localScale()); }

void ScaleUpDownAnim::OnEnable() {
  StopSequence(loop_);
  loop_ = StartSequence(Loop());
}

void ScaleUpDownAnim::OnDisable() {
  StopSequence(loop_);
  engine::tweens::Kill(&transform());
  // The depth scale stays 1: a flat 0 there would make the object's matrix impossible to invert.
  transform().SetLocalScale({originalScale.x, originalScale.y, 1});
}

engine::Sequence ScaleUpDownAnim::Loop() {
  while (true) {
    engine::tweens::Kill(&transform());
    engine::tweens::Scale(transform(), 1.0f, kDownSeconds);
    co_await engine::Wait(kDownSeconds);
    engine::tweens::Kill(&transform());
    engine::tweens::Scale(transform(), scaleUp, kUpSeconds);
    co_await engine::Wait(kUpSeconds);
  }
}

SPANFOLK_REGISTER_COMPONENT(ScaleUpDownAnim);

}  // namespace Spanfolk::Ultils
