/*
 * Works out a canvas scale from the screen size, falling back to 1 on unusable settings.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

namespace engine {

float CanvasScaler::ScaleFor(glm::vec2 screen) const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize)
    return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
  // The negated comparisons also catch NaN, and keep both ratios positive for log2.
  if (!(referenceResolution.x > 0 && referenceResolution.y > 0) || !(screen.x > 0 && screen.y > 0)) return 1;
  const float rw = screen.x / referenceResolution.x, rh = screen.y / referenceResolution.y;
  switch (screenMatchMode) {
    case ScreenMatchMode::Expand: return std::min(rw, rh);
    case ScreenMatchMode::Shrink: return std::max(rw, rh);
    case ScreenMatchMode::MatchWidthOrHeight: break;
  }
  const float m = std::isfinite(matchWidthOrHeight) ? std::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.0f;
  // Ratios 2 and 1 with match 0.5 give 2^0.5, about 1.41, not the plain average 1.5.
  return std::exp2(std::log2(rw) + (std::log2(rh) - std::log2(rw)) * m);
}

SPANFOLK_REGISTER_COMPONENT(CanvasScaler);

}  // namespace engine
