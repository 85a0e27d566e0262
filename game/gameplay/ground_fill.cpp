/*
 * Keeps the lowest tiled sprites under an object reaching below the bottom of the main camera's
 * view. Start picks those sprites once; LateUpdate then measures each against the view and
 * lengthens the ones that fall short. Sprites added after Start are not considered.
 */
#include "game/gameplay/ground_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"

namespace Spanfolk::Gameplay {

float GroundFill::BottomOf(const engine::SpriteRenderer& r) {
  const engine::Transform& t = r.transform();
  return t.position().y - 0.5f * r.size.y * std::abs(t.lossyScale().y);
}

void GroundFill::Start() {
  deep_.clear();
  std::vector<engine::SpriteRenderer*> art;
  for (auto* r : gameObject().GetComponentsInChildren<engine::SpriteRenderer>(true))
    if (r->drawMode == engine::SpriteDrawMode::Tiled && r->size.y > 0 && std::isfinite(r->size.y)) art.push_back(r);
  float lowest = std::numeric_limits<float>::infinity();
  for (auto* r : art) lowest = std::min(lowest, BottomOf(*r));
  for (auto* r : art)
    if (BottomOf(*r) <= lowest + kDeepSlack) deep_.emplace_back(r);
}

void GroundFill::LateUpdate() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || deep_.empty()) return;
  const float viewBottom = cam->transform().position().y - 0.5f * cam->viewSize().y - kMargin;
  if (!std::isfinite(viewBottom)) return;
  for (auto& ref : deep_) {
    engine::SpriteRenderer* r = ref.get();
    if (!r) continue;
    const float short_ = BottomOf(*r) - viewBottom;
    const float scale = std::abs(r->transform().lossyScale().y);
    // Written as negated comparisons so that NaN is skipped too; the scale floor keeps the
    // division below bounded.
    if (!(short_ > 0) || !(scale > 1e-4f)) continue;
    // Tiles are laid from the bottom edge: growing by whole tiles keeps the top row as drawn.
    const float grow = std::ceil(short_ / scale);  // ground tiles are one unit high
    // With scale 1, a bottom edge at -5 and a target of -7.4, the sprite grows by 3 and its centre
    // drops by 1.5, so the top edge stays put.
    r->size.y += grow;
    glm::vec3 p = r->transform().position();
    p.y -= 0.5f * grow * scale;
    r->transform().SetPosition(p);
  }
}

SPANFOLK_REGISTER_COMPONENT(GroundFill);

}  // namespace Spanfolk::Gameplay
