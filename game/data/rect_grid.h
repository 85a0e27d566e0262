#pragma once
// Grid rectangles of a stage.
#include <glm/glm.hpp>

#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

// The stage's grid rectangle used by placement: lower-left from the grid object, upper-right from the
// stage origin plus the grid size.
struct RectGrid {
  glm::vec2 leftBot{0};
  glm::vec2 topRight{0};

  static void Reflect(engine::Fields<RectGrid>& f) { f.Field("leftBot", &RectGrid::leftBot).Field("topRight", &RectGrid::topRight); }
};

}  // namespace Spanfolk::Gameplay

namespace Spanfolk::Data {

struct RectCord {
  glm::vec2 leftBot{0};
  glm::vec2 topRight{0};

  RectCord() = default;
  RectCord(const glm::vec2& leftBot, const glm::vec2& topRight) : leftBot(leftBot), topRight(topRight) {}

  static void Reflect(engine::Fields<RectCord>& f) { f.Field("leftBot", &RectCord::leftBot).Field("topRight", &RectCord::topRight); }
};

}  // namespace Spanfolk::Data
