/*
 * Converts screen points for one rectangle by first finding which camera, if any, applies to its
 * root canvas. ToWorld makes that choice, and the world, local and containment queries all build
 * on its result, so a change there affects all three. No state is kept between calls.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {
glm::vec3 ToWorld(const RectTransform& rect, glm::vec2 screen, const Camera* cam) {
  const Canvas* canvas = rect.gameObject().GetComponentInParent<Canvas>();
  if (canvas) canvas = const_cast<Canvas*>(canvas)->rootCanvas();
  if (canvas && canvas->isScreenSpace()) return {screen, 0};
  if (!cam && canvas) cam = canvas->eventCamera();
  if (!cam) return {screen, 0};
  glm::vec3 w = cam->ScreenToWorldPoint({screen, 0});
  // The camera maps the point at depth 0, so its z is replaced with the rectangle's own; x and y
  // stay as the camera gave them.
  w.z = rect.transform().position().z;
  return w;
}
}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, glm::vec2 screen,
                                                              const Camera* cam, glm::vec3& world) {
  world = ToWorld(rect, screen, cam);
  return std::isfinite(world.x) && std::isfinite(world.y);
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, glm::vec2 screen,
                                                              const Camera* cam, glm::vec2& local) {
  return rect.WorldToLocal(glm::vec2(ToWorld(rect, screen, cam)), local);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, glm::vec2 screen, const Camera* cam) {
  glm::vec2 local;
  // The order matters: `local` starts uninitialised, and the short circuit keeps Contains from
  // reading it when the mapping fails.
  return ScreenPointToLocalPointInRectangle(rect, screen, cam, local) && rect.rect().Contains(local);
}

glm::vec2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, const glm::vec3& world) {
  return cam ? glm::vec2(cam->WorldToScreenPoint(world)) : glm::vec2(world);
}

}  // namespace engine
