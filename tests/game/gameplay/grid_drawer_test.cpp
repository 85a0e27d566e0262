// Grid sizes from level data: a size outside the limits is refused with one error line, draws nothing
// and leaves no placement area; nothing huge is built and nothing is cast out of range.
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/grid_drawer.h"
#include "test_support.h"

using Spanfolk::Gameplay::BridgeController;

namespace {

// The given text is spliced as is behind the "gridLineHolder" member and its comma, so it must be
// whole JSON members with no comma at the end.
std::string StageWith(const std::string& gridFields) {
  return R"({"name": "S", "components": [{"type": "Spanfolk.Gameplay.BridgeController", "grid": "#grid"}],
    "children": [{"name": "Grid", "id": "grid",
      "components": [{"type": "Spanfolk.Gameplay.GridDrawer", "gridLineHolder": "#lines", )" +
         gridFields + R"(}],
      "children": [{"name": "Fixed_hinges"}, {"name": "GridLines", "id": "lines"}]}]})";
}

}  // namespace

TEST(GridDrawer, SizesOutsideTheLimitsAreRefusedWithOneLine) {
  struct Case {
    const char* fields;
    bool drawn;
    size_t lines;
  };
  // Each refused row spoils one value and keeps the others legal, so the refusal can be pinned on
  // that value. The edge is inclusive: width 64 with offset 64 still draws, while width 65 is
  // refused.
  const Case cases[] = {
      {R"("width": 6, "height": 3)", true, 24},
      {R"("width": 64, "height": 1, "xOffset": 64)", true, 4},
      {R"("width": 20000000, "height": 3)", false, 0},
      {R"("width": 6, "height": 555555555553)", false, 0},
      {R"("width": 1e10, "height": 3)", false, 0},
      {R"("width": 6, "height": 3, "xOffset": 1e30)", false, 0},
      {R"("width": 6, "height": 3, "xOffset": 0.5)", false, 0},
      {R"("width": 0, "height": 3)", false, 0},
      {R"("width": 6, "height": -2)", false, 0},
      {R"("width": 65, "height": 3)", false, 0},
      {R"("width": 6.5, "height": 3)", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    test_support::TempAssets assets;
    // The stage and the three bare templates have to be on disk before Load and Instantiate run.
    assets.Write("Resources/Stage.json", StageWith(c.fields));
    assets.Write("Resources/Point.json", R"({"name": "Point"})");
    assets.Write("Resources/Image/DotLineHorizontal.json", R"({"name": "DotLineHorizontal"})");
    assets.Write("Resources/Image/DotLineVertical.json", R"({"name": "DotLineVertical"})");
    engine::World w;
    engine::LogCapture log;
    engine::SceneObject* tpl = engine::Resources::Load("Stage");
    ASSERT_NE(tpl, nullptr);
    auto* stage = w.Instantiate(*tpl, glm::vec3(2, 1, 0), glm::vec3(0))->GetComponent<BridgeController>();
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->grid);
    // The lines are counted as children of the holder, so a refused grid must leave it empty.
    EXPECT_EQ(stage->grid->gridLineHolder->transform().childCount(), c.lines);
    EXPECT_EQ(log.Count("GridDrawer"), c.drawn ? 0u : 1u) << log.Joined();
    // A placement area exists when its right edge lies beyond its left one. A refused grid must
    // leave no width, which makes the comparison false and equal to drawn.
    EXPECT_EQ(stage->gridCord.topRight.x > stage->gridCord.leftBot.x, c.drawn);
  }
}
