/*
 * Checks how the camera frames a stage and moves between targets, using a real stage whose grid
 * size is changed by hand. The sizing tests set the grid, call InitCamera and read the view size
 * at once. The movement tests only start a move and then step the world until it has ended,
 * comparing final positions exactly. The stage stands away from the origin, so a target that
 * ignored its position would show.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/gameplay/bridge_controller.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/bridge_test_util.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::CameraController;

// Publishes the stage through a gameplay controller before the camera controller is created. The
// screen size is reset first because the view height depends on the aspect ratio.
class CameraControllerTest : public test_support::DataFolderTest {
 protected:
  void SetUp() override {
    engine::Screen::ResetSize();
    stage = bridge_test::SpawnStage(w, {4, 2, 0});
    ASSERT_NE(stage, nullptr);
    ASSERT_TRUE(stage->grid);
    bridge_test::PublishController(w, stage);
    auto* obj = w.CreateObject("Main Camera");
    obj->SetTag("MainCamera");
    obj->transform().SetPosition({0, 0, -10});
    cam = obj->AddComponent<engine::Camera>();
    controller = obj->AddComponent<CameraController>();
  }
  // Changes only the numbers; the view follows at the next InitCamera.
  void Grid(int columns, int rows) {
    stage->grid->width = columns;
    stage->grid->height = rows;
  }

  engine::World w;
  Spanfolk::Gameplay::BridgeController* stage = nullptr;
  engine::Camera* cam = nullptr;
  CameraController* controller = nullptr;
};

TEST_F(CameraControllerTest, ViewWidthFollowsTheGridWidth) {
  const std::pair<int, float> cases[] = {{2, 11}, {3, 12}, {6, 12}, {7, 13}, {8, 13}, {9, 15}, {10, 15}};
  for (auto [columns, width] : cases) {
    Grid(columns, 3);
    controller->InitCamera();
    EXPECT_NEAR(cam->viewSize().x, width, 1e-4) << columns << " columns";
  }
  // Wider grids are not authored; the view still widens rather than collapsing.
  Grid(11, 3);
  controller->InitCamera();
  EXPECT_GT(cam->viewSize().x, 15);
}

// Up to five rows the height follows from the width alone. Each further row adds 2, so 6 rows add
// 2 and 8 rows add 6.
TEST_F(CameraControllerTest, TallStagesAddToTheViewHeight) {
  Grid(6, 5);
  controller->InitCamera();
  const float base = cam->viewSize().y;
  EXPECT_NEAR(base, 12 / cam->aspect(), 1e-3);
  Grid(6, 6);
  controller->InitCamera();
  EXPECT_NEAR(cam->viewSize().y, base + 2, 1e-3);
  Grid(6, 8);
  controller->InitCamera();
  EXPECT_NEAR(cam->viewSize().y, base + 6, 1e-3);
}

TEST_F(CameraControllerTest, GlideEndsExactlyOnTheStageTarget) {
  struct Case {
    int rows;
    // The division drops the remainder: 3 rows give 2 + 1 - 2 = 1, and 4 rows give 2.
    float y;  // stage at y 2: 2 + rows / 2 - 2, one higher for a single row
  };
  for (Case c : {Case{1, 1}, Case{3, 1}, Case{4, 2}}) {
    Grid(6, c.rows);
    controller->transform().SetPosition({0, 0, -10});
    // The y passed in is deliberately absurd: only x is taken from it, while y comes from the
    // stage and its rows.
    controller->UpdatePos({7, 123});
    for (int i = 0; i < 200; ++i) w.Step(1.0f / 60);
    EXPECT_EQ(controller->transform().position(), glm::vec3(7, c.y, -10)) << c.rows << " rows";
  }
}

TEST_F(CameraControllerTest, BossIntroductionGoesToTheTargetAndBackUnderCinematic) {
  Grid(6, 3);
  controller->ZoomToSpecial({7, 0, 0}, {15, 4, 0});
  EXPECT_TRUE(controller->isOnCinematic);
  for (int i = 0; i < 150; ++i) w.Step(0.02f);  // 3 s: resting on the target
  EXPECT_EQ(controller->transform().position(), glm::vec3(15, 4, -10));
  EXPECT_TRUE(controller->isOnCinematic);
  for (int i = 0; i < 150; ++i) w.Step(0.02f);
  // Back at the first position's x, but at the stage's own height of 1 for 3 rows, not the 0
  // passed in.
  EXPECT_EQ(controller->transform().position(), glm::vec3(7, 1, -10));
  EXPECT_FALSE(controller->isOnCinematic);
}

TEST_F(CameraControllerTest, CloseUpZoomsToSizeFive) {
  controller->ZoomInPosition({3, 1, 0});
  // 1.2 s, enough for both the move and the zoom to finish.
  for (int i = 0; i < 60; ++i) w.Step(0.02f);
  EXPECT_EQ(controller->transform().position(), glm::vec3(3, 1, -10));
  EXPECT_FLOAT_EQ(cam->orthographicSize(), 5);
}

}  // namespace
