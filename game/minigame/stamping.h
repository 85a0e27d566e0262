#pragma once
// The hole stamp of dig-sand levels: paints its shape into the destructible sand at a world point,
// either into every destructible sprite on its layers or into the first one found solid there.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/physics/physics_types.h"
#include "engine/platform/destructible_sprite.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/enum_field.h"

namespace Spanfolk::MiniGame {

enum class HitType { All = 0, First = 1 };

class Stamping : public engine::Behaviour {
 public:
  // Mask alpha (0..255) a point must have for a First stamp to find its sprite there.
  static constexpr int kFirstThreshold = 127;

  engine::LayerMask Layers{0};
  engine::PaintMode Paint = engine::PaintMode::Cut;
  std::string Shape;
  glm::vec4 Color{1, 1, 1, 1};
  glm::vec2 Size{1, 1};
  float Angle = 0;
  HitType Hit = HitType::All;

  // Stamps one hole at `position`; returns the number of sprites it changed.
  int DoStamping(glm::vec2 position);

  // Stamps made, and of those the ones that changed a sprite (the headless player reports them).
  int stampsMade = 0;
  int stampsThatCut = 0;

  // Why Shape and Size cannot stamp ("" when they can): no shape, no such sprite, a size not positive.
  std::string ConfigurationError() const;

  static void Reflect(engine::Fields<Stamping>& f) {
    f.Field("Layers", &Stamping::Layers)
        .Field("Paint", &Stamping::Paint)
        .Field("Shape", &Stamping::Shape)
        .Field("Color", &Stamping::Color)
        .Field("Size", &Stamping::Size)
        .Field("Angle", &Stamping::Angle)
        .Field("Hit", &Stamping::Hit);
  }

 private:
  // The configuration last checked and whether it could stamp, so a bad one is named once, not per hole.
  std::string checkedShape_;
  glm::vec2 checkedSize_{-1};
  bool usable_ = false;
};

}  // namespace Spanfolk::MiniGame

namespace engine {
SPANFOLK_ENUM_FIELD(Spanfolk::MiniGame::HitType, "All", "First");
}  // namespace engine
