#pragma once
// The stage's grid object: its size, origin and extents, and the dotted grid lines.
#include <glm/glm.hpp>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class GridDrawer : public engine::Behaviour {
 public:
  int height = 0;
  int width = 0;
  glm::vec2 startPos{0};
  engine::Ref<engine::SceneObject> gridLineHolder;
  float lineWidth = 0.15f;
  std::string lineMat;
  float worldHeight = 0;
  float worldWidth = 0;
  float xOffset = 2;
  engine::Ref<engine::SceneObject> spr_lineHorizontal;
  engine::Ref<engine::SceneObject> spr_lineVertical;

  // One horizontal and one vertical segment per cell, plus the top and right edges.
  void DrawGrid(int height, int width);
  void DisableGrid();

  static void Reflect(engine::Fields<GridDrawer>& f) {
    f.Field("height", &GridDrawer::height)
        .Field("width", &GridDrawer::width)
        .Field("startPos", &GridDrawer::startPos)
        .Field("gridLineHolder", &GridDrawer::gridLineHolder)
        .Field("lineWidth", &GridDrawer::lineWidth)
        .Field("lineMat", &GridDrawer::lineMat)
        .Field("worldHeight", &GridDrawer::worldHeight)
        .Field("worldWidth", &GridDrawer::worldWidth)
        .Field("xOffset", &GridDrawer::xOffset);
  }
};

}  // namespace Spanfolk::Gameplay
