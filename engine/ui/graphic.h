#pragma once
// Base of everything a canvas draws (Image, Text). A graphic fills its RectTransform, is tinted by
// `color` (times the alpha of the canvas groups above it) and, with `raycastTarget`, is a touch
// target: the top-most one under the pointer receives the press (see event_system.h).
// Tween the colour with engine::tweens::Color / Fade (engine/tween/tween.h work on any graphic).
// Template fields: "color" ([r, g, b, a] in 0..1), "raycastTarget".
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class Canvas;
class RectTransform;
class UiPainter;

class Graphic : public Behaviour {
 public:
  glm::vec4 color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c; }
  bool raycastTarget = true;
  // A run-time multiplier on top of `color`, set by widgets (pressed and disabled tints, a toggle's
  // check mark), so game code can tween `color` without fighting them.
  glm::vec4 stateTint{1, 1, 1, 1};
  // A run-time saturation set by widgets: 0 draws color × stateTint as its grey, so a disabled
  // widget reads as off whatever its colour, not just as a darker version of it.
  float stateSaturation = 1;
  // The colour drawn: color × stateTint at stateSaturation, alpha also × `alpha`.
  glm::vec4 DrawColor(float alpha) const {
    glm::vec4 c = color_ * stateTint;
    if (stateSaturation < 1) {
      const float grey = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
      const glm::vec3 rgb = glm::mix(glm::vec3(grey), glm::vec3(c), glm::clamp(stateSaturation, 0.0f, 1.0f));
      c = glm::vec4(rgb, c.a);
    }
    c.a *= alpha;
    return c;
  }

  RectTransform* rectTransform() const;
  // The nearest canvas on this object or above it; null when the graphic is not under one.
  Canvas* canvas() const;

  // Draws with `alpha` (the canvas groups' product) into the painter's target.
  virtual void Draw(UiPainter& painter, float alpha) {}

  // Derived graphics list these first in their own Reflect.
  template <class T>
  static void ReflectGraphic(Fields<T>& f) {
    f.Field("color", &Graphic::color_).Field("raycastTarget", &Graphic::raycastTarget);
  }

 protected:
  glm::vec4 color_{1, 1, 1, 1};
};

}  // namespace engine
