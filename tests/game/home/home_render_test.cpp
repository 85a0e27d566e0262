// The home screen drawn by the software renderer at a phone's full size: the settings panel, a sliced
// image hundreds of pixels across, comes out whole (a left and a right half that mirror each other).
#include <gtest/gtest.h>

#include <memory>

#include "engine/assets/scene_manager.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/rect_transform.h"
#include "game/home/data_manager.h"
#include "support/render_fixture.h"
#include "test_support.h"

namespace {

using Spanfolk::Home::GameManager::DataManager;

TEST(HomeRender, TheSettingsPanelIsDrawnWholeOnLargeScreens) {
  for (glm::ivec2 size : {glm::ivec2{720, 1280}, glm::ivec2{1080, 2400}, glm::ivec2{1440, 2560}}) {
    SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
    test_support::TempDataFolder data;
    DataManager::SetFirstTimePlaying(0);
    DataManager::SetCurrentLevel(3);
    engine::Screen::SetSize(size.x, size.y);
    {
      engine::World world(std::make_unique<engine::ManualClock>());
      ASSERT_TRUE(world.scenes().LoadSceneNow("HomeScene"));
      world.Step(1.0f / 60);
      engine::SceneObject* settings = world.Find("Canvas/BtnSettings");
      ASSERT_TRUE(settings && settings->GetComponent<engine::Button>());
      settings->GetComponent<engine::Button>()->Press();
      for (int i = 0; i < 90; ++i) world.Step(1.0f / 60);
      engine::SceneObject* panel = world.Find("Canvas/SettingPanel/Panel");
      ASSERT_TRUE(panel && panel->activeInHierarchy());
      engine::SoftwareCanvas canvas(size.x, size.y);
      engine::Renderer renderer(canvas.renderer());
      renderer.Draw(world);

      // Screen-space canvas: world positions are screen pixels from the bottom-left.
      const auto corners = panel->GetComponent<engine::RectTransform>()->GetWorldCorners();
      const glm::vec2 lo(corners[0]), hi(corners[2]);
      ASSERT_GT(hi.x - lo.x, 300);
      // The panel's lower band under the switches' labels holds nothing but the panel itself.
      int asymmetric = 0, samples = 0;
      for (float f = 0.10f; f <= 0.18f; f += 0.02f) {
        const int y = size.y - 1 - static_cast<int>(lo.y + (hi.y - lo.y) * f);
        for (float x = lo.x + 2; x < (lo.x + hi.x) / 2 - 2; x += 3) {
          const int left = static_cast<int>(x), right = static_cast<int>(lo.x + hi.x - x);
          ++samples;
          if (!test_support::Near(canvas.PixelAt(left, y), canvas.PixelAt(right, y), 24)) ++asymmetric;
        }
      }
      EXPECT_GT(samples, 100);
      EXPECT_LE(asymmetric, samples / 50) << "of " << samples;
      world.Quit();
    }
    engine::Screen::ResetSize();
  }
}

}  // namespace
