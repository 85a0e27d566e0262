/*
 * Builds tweens for layout values and group opacity by giving the generic To a getter, a setter, a
 * target value and a duration. The lambdas hold the component by reference and must not outlive
 * it, so its life token is passed along with them.
 */
#include "engine/ui/ui_tweens.h"

#include "engine/ui/canvas_group.h"
#include "engine/ui/rect_transform.h"

namespace engine::tweens {

namespace {
std::string NameOf(const Behaviour& b) { return "'" + b.name() + "'"; }
}  // namespace

Tween AnchorPos(RectTransform& r, glm::vec2 to, float d) {
  return To<glm::vec2>(&r, r.lifeToken(), [&r] { return r.anchoredPosition(); },
                       [&r](const glm::vec2& v) { r.SetAnchoredPosition(v); }, to, d, NameOf(r));
}

Tween AnchorPosX(RectTransform& r, float to, float d) {
  // The setter reads y at the moment of writing, so an x and a y tween can run together: x
  // reaching 50 while y is 20 writes {50, 20}.
  return To<float>(&r, r.lifeToken(), [&r] { return r.anchoredPosition().x; },
                   [&r](const float& x) { r.SetAnchoredPosition({x, r.anchoredPosition().y}); }, to, d, NameOf(r));
}

Tween AnchorPosY(RectTransform& r, float to, float d) {
  return To<float>(&r, r.lifeToken(), [&r] { return r.anchoredPosition().y; },
                   [&r](const float& y) { r.SetAnchoredPosition({r.anchoredPosition().x, y}); }, to, d, NameOf(r));
}

Tween SizeDelta(RectTransform& r, glm::vec2 to, float d) {
  return To<glm::vec2>(&r, r.lifeToken(), [&r] { return r.sizeDelta(); },
                       [&r](const glm::vec2& v) { r.SetSizeDelta(v); }, to, d, NameOf(r));
}

Tween FadeGroup(CanvasGroup& g, float alpha, float d) {
  return To<float>(&g, g.lifeToken(), [&g] { return g.alpha; }, [&g](const float& a) { g.alpha = a; }, alpha, d,
                   NameOf(g));
}

}  // namespace engine::tweens
