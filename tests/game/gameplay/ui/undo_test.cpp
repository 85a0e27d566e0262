// Undo while building: each of a placement, a move, a removal and a stacked balloon is taken back with
// the strip's counts.
#include <gtest/gtest.h>

#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/point.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

class Undo : public GameplayUiTest {
 protected:
  int Roads() { return Slot(ObjectType::ROAD_HORIZONTAL)->currentStack(); }
  size_t Pieces() { return Stage().allBuiltObject.size(); }
  bool RoadAt(float x) {
    for (auto& p : Stage().allBuiltObject)
      if (p && p->objectType == ObjectType::ROAD_HORIZONTAL &&
          glm::length(p->startPoint - (Origin() + glm::vec2(x, 1))) < 1e-3f)
        return true;
    return false;
  }
  glm::vec2 RoadCentre(float x) { return ScreenOf(Origin() + glm::vec2(x + 1, 1)); }
};

TEST_F(Undo, PlacementMoveAndRemovalAreTakenBackWithTheirCounts) {
  Load(3);
  DraggingManager& dm = *DraggingManager::Instance;
  EXPECT_FALSE(dm.Undo());  // nothing to take back

  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  ASSERT_EQ(Roads(), 2);
  ASSERT_TRUE(dm.Undo());
  Frames(FramesFor(0.4f));
  EXPECT_EQ(Pieces(), 0u);
  EXPECT_EQ(Roads(), 3);
  EXPECT_FALSE(dm.CanUndo());

  // Move: lift the plank at [0, 1] and drop it at [2, 1].
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  Frames(FramesFor(0.4f));  // past the double-tap window
  input().Press(RoadCentre(0));
  Frames(1);
  const glm::vec2 to = DropScreen(ObjectType::ROAD_HORIZONTAL, {2, 1});
  for (int k = 1; k <= 4; ++k) {
    input().MoveTo(RoadCentre(0) + (to - RoadCentre(0)) * (k / 4.0f));
    Frames(1);
  }
  input().Release(to);
  Frames(1);
  ASSERT_TRUE(RoadAt(2));
  ASSERT_FALSE(RoadAt(0));
  ASSERT_TRUE(dm.Undo());
  EXPECT_TRUE(RoadAt(0));
  EXPECT_FALSE(RoadAt(2));
  EXPECT_EQ(Roads(), 2);

  // Removal: a double tap gives it back; undo puts it back and takes one from the strip again.
  Frames(FramesFor(0.4f));
  Tap(RoadCentre(0));
  Tap(RoadCentre(0));
  Frames(1);
  ASSERT_FALSE(RoadAt(0));
  ASSERT_EQ(Roads(), 3);
  ASSERT_TRUE(dm.Undo());
  Frames(1);
  EXPECT_TRUE(RoadAt(0));
  EXPECT_EQ(Roads(), 2);
  // The history then holds the first placement only.
  ASSERT_TRUE(dm.Undo());
  EXPECT_EQ(Pieces(), 0u);
  EXPECT_EQ(Roads(), 3);
}

TEST_F(Undo, AStackedBalloonComesOffTheStackOneAtATime) {
  Load(3);
  GameplayController& gc = *GameplayController::Instance;
  gc.currentInventory[ObjectType::BALLOON] = 2;
  ItemView::Instance->IniInventory();
  UIScrollingInventory::Instance->UpdateInventoryUI(true);
  Frames(FramesFor(0.4f));
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {2, 1});
  // The balloon slot sits after the roads and struts: slide it into view.
  while (Centre(Slot(ObjectType::BALLOON)->gameObject()).x > 600 &&
         UIScrollingInventory::Instance->btnRightSlide->gameObject().activeSelf()) {
    TapWidget(UIScrollingInventory::Instance->btnRightSlide->gameObject());
    Frames(FramesFor(0.4f));
  }
  DragFromStrip(ObjectType::BALLOON, {2, 1});
  DragFromStrip(ObjectType::BALLOON, {2, 1});
  Spanfolk::Gameplay::Point* point = Stage().PointAt(Origin() + glm::vec2(2, 1));
  ASSERT_NE(point, nullptr);
  ASSERT_EQ(point->balloonCount, 2);
  ItemSlot* balloons = Slot(ObjectType::BALLOON);
  EXPECT_EQ(balloons->currentStack(), 0);

  DraggingManager& dm = *DraggingManager::Instance;
  Frames(FramesFor(0.3f));
  ASSERT_TRUE(dm.Undo());
  EXPECT_EQ(point->balloonCount, 1);
  EXPECT_EQ(balloons->currentStack(), 1);
  Frames(FramesFor(0.3f));
  ASSERT_TRUE(dm.Undo());
  EXPECT_EQ(point->balloonCount, 0);
  EXPECT_EQ(balloons->currentStack(), 2);
}

}  // namespace
}  // namespace gameplay_ui
