#pragma once
// Tweens of UI values, on top of engine/tween (same easing, loops, Kill and completion rules):
//
//   engine::tweens::AnchorPos(*rect, {0, 200}, 0.3f)->SetEase(engine::Ease::OutBack);
//   engine::tweens::SizeDelta(*rect, {400, 120}, 0.2f);
//   engine::tweens::FadeGroup(*group, 0, 0.5f);
//   engine::tweens::Color(*image, {1, 0, 0, 1}, 0.2f);   // any Graphic (engine/tween/tween.h)
//   engine::tweens::Fade(*text, 0, 0.2f);
//   engine::tweens::Scale(rect->transform(), 1.2f, 0.8f); // scale lives on the Transform
// Kill with engine::tweens::Kill(rect) (position and size tweens target the RectTransform), Kill(group),
// Kill(&graphic) and Kill(&transform).
#include <glm/glm.hpp>

#include "engine/tween/tween.h"

namespace engine {

class RectTransform;
class CanvasGroup;

namespace tweens {

Tween AnchorPos(RectTransform& rect, glm::vec2 to, float duration);
Tween AnchorPosX(RectTransform& rect, float to, float duration);
Tween AnchorPosY(RectTransform& rect, float to, float duration);
Tween SizeDelta(RectTransform& rect, glm::vec2 to, float duration);
Tween FadeGroup(CanvasGroup& group, float alpha, float duration);

}  // namespace tweens
}  // namespace engine
