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
  // Grids are at most this many world units a side, and the line step (the whole part of xOffset)
  // lies in 1..kMaxSize. A template asking for more is refused: no lines and no placement area.
  static constexpr int kMaxSize = 64;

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

  // One horizontal and one vertical segment per cell, plus the top and right edges. A size outside
  // the limits is refused with one error line and nothing is drawn.
  void DrawGrid(int height, int width);
  void DisableGrid();

  // Whether a grid of this size and line spacing may be built; `why` gets the reason when not.
  static bool ValidGrid(int height, int width, float xOffset, std::string* why = nullptr);
  bool HasValidSize() const { return ValidGrid(height, width, xOffset); }

  static void Reflect(engine::Fields<GridDrawer>& f) {
    f.Field("height", &GridDrawer::height);
    CheckedIntField(f, &GridDrawer::height);
    f.Field("width", &GridDrawer::width);
    CheckedIntField(f, &GridDrawer::width);
    f.Field("startPos", &GridDrawer::startPos)
        .Field("gridLineHolder", &GridDrawer::gridLineHolder)
        .Field("lineWidth", &GridDrawer::lineWidth)
        .Field("lineMat", &GridDrawer::lineMat)
        .Field("worldHeight", &GridDrawer::worldHeight)
        .Field("worldWidth", &GridDrawer::worldWidth)
        .Field("xOffset", &GridDrawer::xOffset);
  }

 private:
  // A size written as something other than a whole number in int range (1e10, 555555555553, 2.5)
  // loads as -1, which DrawGrid refuses, instead of being cast.
  static void CheckedIntField(engine::Fields<GridDrawer>& f, int GridDrawer::*member);
};

}  // namespace Spanfolk::Gameplay
