#pragma once
// Conversions between screen points (pixels, bottom-left origin, as Input::mousePosition()) and UI
// rectangles. `cam` is the canvas's camera for world-space canvases and null for screen-space ones
// (the usual convention; a camera given for a screen-space canvas is ignored, its space is pixels).
//
//   glm::vec2 local;
//   if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, Input::mousePosition(), nullptr, local)) ...
//   glm::vec2 screen = RectTransformUtility::WorldToScreenPoint(Camera::main(), hero.position());
#include <glm/glm.hpp>

namespace engine {

class Camera;
class RectTransform;

struct RectTransformUtility {
  // The point in `rect`'s local space (pivot at the origin); false when it cannot be mapped.
  static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screen, const Camera* cam,
                                                 glm::vec2& local);
  // The point on `rect`'s plane in world space (screen pixels under a screen-space canvas).
  static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, glm::vec2 screen, const Camera* cam,
                                                 glm::vec3& world);
  static bool RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screen, const Camera* cam = nullptr);
  // A world point seen by `cam` in screen pixels; without a camera the point's x and y.
  static glm::vec2 WorldToScreenPoint(const Camera* cam, const glm::vec3& world);
};

}  // namespace engine
