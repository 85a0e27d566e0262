#include "game/gameplay/grid_drawer.h"

#include <algorithm>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Spanfolk::Gameplay {

void GridDrawer::DrawGrid(int height, int width) {
  spr_lineHorizontal = engine::Resources::Load("Image/DotLineHorizontal");
  spr_lineVertical = engine::Resources::Load("Image/DotLineVertical");
  if (!gridLineHolder) {
    engine::LogWarning("GridDrawer on " + name() + ": no line holder; the grid is not drawn");
    return;
  }
  engine::Transform& holder = gridLineHolder->transform();
  for (auto* child : std::vector<engine::Transform*>(holder.children())) engine::Destroy(&child->gameObject());

  const int step = std::max(1, static_cast<int>(xOffset));
  auto place = [&](const engine::Ref<engine::SceneObject>& line, int x, int y) {
    if (!line) return;
    engine::SceneObject* copy = engine::Instantiate(*line, &holder);
    if (copy) copy->transform().SetLocalPosition(glm::vec3(static_cast<float>(x), static_cast<float>(y), 0));
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; x += step) {
      place(spr_lineHorizontal, x, y);
      place(spr_lineVertical, x, y);
    }
  for (int x = 0; x < width; x += step) place(spr_lineHorizontal, x, height);
  for (int y = 0; y < height; ++y) place(spr_lineVertical, width, y);
}

void GridDrawer::DisableGrid() {
  if (gridLineHolder) gridLineHolder->SetActive(false);
}

SPANFOLK_REGISTER_COMPONENT(GridDrawer);

}  // namespace Spanfolk::Gameplay
