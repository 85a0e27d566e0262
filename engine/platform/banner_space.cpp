/*
 * Each LateUpdate turns the agent's banner shares into whole canvas units, using the topmost
 * rectangle's height, and compares them with the amounts already applied. Only the difference
 * moves or shrinks the rectangle, so repeated frames do not add up.
 */
#include "engine/platform/banner_space.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/platform/ad_mediation.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void BannerSpace::LateUpdate() {
  auto* rt = gameObject().GetComponent<RectTransform>();
  if (!rt) return;
  const RectTransform* root = rt;
  while (const RectTransform* up = root->parentRect()) root = up;
  const float height = root->size().y;
  AdMediation& ads = AdMediation::Agent();
  const float bottom = std::round(ads.BannerShareBottom() * height);
  const float top = std::round(ads.BannerShareTop() * height);
  if (bottom == bottom_ && top == top_) return;
  const float db = bottom - bottom_, dt = top - top_;
  bottom_ = bottom;
  top_ = top;
  const glm::vec2 lo = rt->anchorMin(), hi = rt->anchorMax();
  glm::vec2 pos = rt->anchoredPosition();
  if (lo.y == 0 && hi.y == 0) {
    rt->SetAnchoredPosition({pos.x, pos.y + db});
  } else if (lo.y == 1 && hi.y == 1) {
    rt->SetAnchoredPosition({pos.x, pos.y - dt});
  } else if (lo.y == 0 && hi.y == 1) {
    const glm::vec2 size = rt->sizeDelta();
    rt->SetSizeDelta({size.x, size.y - db - dt});
    // With db 110, dt 0 and pivot 0.5 the height loses 110 and the position gains 55: the lower
    // edge rises by 110 and the upper stays.
    rt->SetAnchoredPosition({pos.x, pos.y + db - (db + dt) * rt->pivot().y});
  }
}

SPANFOLK_REGISTER_COMPONENT(BannerSpace);

}  // namespace engine
