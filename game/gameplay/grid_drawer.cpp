/*
 * Lays the dotted lines of a stage's grid as copies of two line templates under a holder object,
 * and screens the sizes that come from level data. Sizes pass two gates: the field loaders turn a
 * number that cannot be used as a size into -1, and ValidGrid then refuses that -1 with any other
 * value out of range. DrawGrid asks ValidGrid before it touches the holder, so its loops run on
 * the numbers without testing them again.
 */
#include "game/gameplay/grid_drawer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Spanfolk::Gameplay {

// Call this straight after the Field call for the same member, because it replaces the loader of
// the last entry in the list.
void GridDrawer::CheckedIntField(engine::Fields<GridDrawer>& f, int GridDrawer::*member) {
  f.list.back().load = [member](void* obj, const engine::json& j, engine::LoadContext&) {
    int value = -1;
    if (j.is_number_integer()) {
      const auto v = j.get<int64_t>();
      if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) value = static_cast<int>(v);
    } else if (j.is_number_unsigned()) {
      const auto v = j.get<uint64_t>();
      if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) value = static_cast<int>(v);
    } else if (j.is_number_float()) {
      // A whole float is kept, so 12.0 loads as 12. The size bound is tested before the cast,
      // since casting a double outside int range is undefined.
      const double v = j.get<double>();
      if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) <= kMaxSize) value = static_cast<int>(v);
    } else {
      throw engine::json::type_error::create(302, "a grid size must be a number", &j);
    }
    static_cast<GridDrawer*>(obj)->*member = value;
  };
}

bool GridDrawer::ValidGrid(int height, int width, float xOffset, std::string* why) {
  // The spacing may carry a fraction because only its whole part becomes the step: 64.9 passes and
  // steps by 64.
  const bool ok = height >= 1 && height <= kMaxSize && width >= 1 && width <= kMaxSize && std::isfinite(xOffset) &&
                  xOffset >= 1 && xOffset < kMaxSize + 1;
  if (!ok && why) {
    std::ostringstream text;
    text << "grid " << width << " x " << height << " with line spacing " << xOffset
         << " refused (a size that is not a whole number in range reads as -1): width and height must be "
            "whole numbers from 1 to "
         << kMaxSize << ", the spacing from 1 to " << kMaxSize;
    *why = text.str();
  }
  return ok;
}

void GridDrawer::DrawGrid(int height, int width) {
  if (std::string why; !ValidGrid(height, width, xOffset, &why)) {
    engine::LogError("GridDrawer on " + name() + ": " + why);
    return;
  }
  spr_lineHorizontal = engine::Resources::Load("Image/DotLineHorizontal");
  spr_lineVertical = engine::Resources::Load("Image/DotLineVertical");
  if (!gridLineHolder) {
    engine::LogWarning("GridDrawer on " + name() + ": no line holder; the grid is not drawn");
    return;
  }
  engine::Transform& holder = gridLineHolder->transform();
  // Walks a copy of the child list, so destroying old lines cannot disturb the iteration.
  for (auto* child : std::vector<engine::Transform*>(holder.children())) engine::Destroy(&child->gameObject());

  const int step = static_cast<int>(xOffset);  // in 1..kMaxSize, checked above
  auto place = [&](const engine::Ref<engine::SceneObject>& line, int x, int y) {
    if (!line) return;
    engine::SceneObject* copy = engine::Instantiate(*line, &holder);
    if (copy) copy->transform().SetLocalPosition(glm::vec3(static_cast<float>(x), static_cast<float>(y), 0));
  };
  // With height 2, width 4 and step 2 this places four lines of each kind; the edge loops add two
  // horizontals on top and two verticals at the right.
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
