/*
 * Converts canvas geometry to target pixels and feeds quads to the renderer under a stack of clip
 * rectangles. Points go from world to screen through the root canvas, then to the target. PushClip
 * and PopClip must be paired, and the destructor clears a clip that is still set.
 */
#include "engine/ui/ui_painter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"

namespace engine {

UiPainter::UiPainter(Renderer& renderer, glm::vec2 targetSize, const Canvas& root)
    : renderer_(renderer), target_(targetSize), root_(root) {}

UiPainter::~UiPainter() {
  if (clip_) renderer_.SetClip(nullptr);
}

glm::vec2 UiPainter::ScreenToTarget(glm::vec2 screen) const {
  const float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
  // Scales and flips y: on an 800x600 screen with a 1600x1200 target, (100, 150) becomes (200,
  // 900).
  return {screen.x * target_.x / sw, (sh - screen.y) * target_.y / sh};
}

glm::vec2 UiPainter::WorldToTarget(const glm::vec3& world) const { return ScreenToTarget(root_.WorldToScreen(world)); }

float UiPainter::PixelsPerUnit(const Transform& t) const {
  return glm::distance(WorldToTarget(t.TransformPoint({0, 0, 0})), WorldToTarget(t.TransformPoint({1, 0, 0})));
}

void UiPainter::Quad(SDL_Texture* tex, const Transform& t, glm::vec2 lo, glm::vec2 hi, glm::vec2 uv0, glm::vec2 uv1,
                     glm::vec4 color) {
  if (clippedAway() || color.a <= 0) return;
  const glm::vec2 p[4] = {WorldToTarget(t.TransformPoint({lo.x, lo.y, 0})), WorldToTarget(t.TransformPoint({hi.x, lo.y, 0})),
                          WorldToTarget(t.TransformPoint({hi.x, hi.y, 0})), WorldToTarget(t.TransformPoint({lo.x, hi.y, 0}))};
  renderer_.DrawQuad(tex, p, uv0, uv1, color);
}

void UiPainter::PushClip(const std::array<glm::vec3, 4>& corners) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const auto& c : corners) {
    const glm::vec2 p = WorldToTarget(c);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Kept to a range that fits an int (a huge or broken scale clips to nothing sensible, never overflows).
  constexpr float kLimit = 1e6f;
  // Stays empty when a corner is not finite, which hides the masked content.
  SDL_Rect r{0, 0, 0, 0};
  if (std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y)) {
    // Rounds outward so partly covered edge pixels are kept: 10.3 to 50.2 becomes 10 to 51, width
    // 41.
    lo = glm::clamp(glm::floor(lo), glm::vec2(-kLimit), glm::vec2(kLimit));
    hi = glm::clamp(glm::ceil(hi), glm::vec2(-kLimit), glm::vec2(kLimit));
    r = {static_cast<int>(lo.x), static_cast<int>(lo.y), static_cast<int>(hi.x - lo.x), static_cast<int>(hi.y - lo.y)};
  }
  // Saves the outer clip, or none at the outermost level, for PopClip to restore.
  stack_.push_back(clip_);
  if (clip_) {
    SDL_Rect both;
    if (!SDL_IntersectRect(&*clip_, &r, &both)) both = {0, 0, 0, 0};
    r = both;
  }
  clip_ = r;
  ApplyClip();
}

void UiPainter::PopClip() {
  if (stack_.empty()) return;
  clip_ = stack_.back();
  stack_.pop_back();
  ApplyClip();
}

void UiPainter::ApplyClip() {
  // An empty clip is passed as null, just like no clip, so drawing under it must be stopped by
  // clippedAway(), as Quad does.
  renderer_.SetClip(clip_ && clip_->w > 0 && clip_->h > 0 ? &*clip_ : nullptr);
}

}  // namespace engine
