#pragma once
// Scales a root canvas to the screen. ScaleWithScreenSize with MatchWidthOrHeight blends, in log
// space, between fitting the reference width (match 0) and the reference height (match 1):
//   scale = 2 ^ lerp(log2(screenW / refW), log2(screenH / refH), match)
// so the canvas is screen / scale reference units big. Expand and Shrink take the smaller and larger
// of the two ratios. ConstantPixelSize uses `scaleFactor` as it is.
// Template fields: "uiScaleMode" ("ConstantPixelSize" | "ScaleWithScreenSize"), "scaleFactor",
// "referenceResolution", "screenMatchMode" ("MatchWidthOrHeight" | "Expand" | "Shrink"),
// "matchWidthOrHeight".
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/enum_field.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
SPANFOLK_ENUM_FIELD(ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
SPANFOLK_ENUM_FIELD(ScreenMatchMode, "MatchWidthOrHeight", "Expand", "Shrink");

class CanvasScaler : public Behaviour {
 public:
  using ScaleMode = engine::ScaleMode;
  using ScreenMatchMode = engine::ScreenMatchMode;

  ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
  float scaleFactor = 1;
  glm::vec2 referenceResolution{800, 600};
  ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
  float matchWidthOrHeight = 0;  // clamped to 0..1 when used

  // The canvas scale for a screen of this many pixels.
  float ScaleFor(glm::vec2 screen) const;

  static void Reflect(Fields<CanvasScaler>& f) {
    f.Field("uiScaleMode", &CanvasScaler::uiScaleMode)
        .Field("scaleFactor", &CanvasScaler::scaleFactor)
        .Field("referenceResolution", &CanvasScaler::referenceResolution)
        .Field("screenMatchMode", &CanvasScaler::screenMatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight);
  }
};

}  // namespace engine
