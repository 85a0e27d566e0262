// The inventory strip on the real gameplay screen: its layout rules, the slide buttons, the upward
// pull that hands a piece to placement, and the slots shrinking and growing with the stacks.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/scrollbar.h"
#include "game/gameplay/ui/scroll_clamp.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

// Each test gets its own data folder, world and player from the fixture, so stacks and scroll
// positions start afresh. The tests call Load first, because the strip, the slots and the dragging
// manager are reached through Instance pointers of the loaded scene. Frames are then stepped by
// hand to let slides and slot animations finish.
class InventoryStrip : public GameplayUiTest {};

TEST_F(InventoryStrip, ContentWidthAndScrollLimitsFollowTheShownSlots) {
  Load(3);
  UIScrollingInventory& strip = *UIScrollingInventory::Instance;
  ASSERT_EQ(strip.itemWidth, 214);
  ASSERT_EQ(strip.padLeft, 31);
  EXPECT_EQ(strip.minLeftScroll, -352);
  const float step = strip.itemWidth + strip.spacing;
  // The width counts at least three slots and at most ten, so 1 and 2 give the same as 3, and 12
  // the same as 10. The scroll limit equals the left one up to three slots, then moves one step
  // further left per slot, without the cap at ten. With a step of 214, four slots give a width of
  // 887 and a limit of -566, and twelve give 2171 and -2278.
  struct Case { int shown; float width, maxRight; };
  const Case cases[] = {{1, 31 + 3 * step, -352}, {2, 31 + 3 * step, -352}, {3, 31 + 3 * step, -352},
                        {4, 31 + 4 * step, -321 - step - 31}, {10, 31 + 10 * step, -321 - 7 * step - 31},
                        {12, 31 + 10 * step, -321 - 9 * step - 31}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(strip.ContentWidth(c.shown), c.width) << c.shown;
    EXPECT_FLOAT_EQ(strip.MaxRightScrollFor(c.shown), c.maxRight) << c.shown;
  }
}

// The stacks are set before IniInventory and UpdateInventoryUI, so the strip is laid out for four
// slots. Its scroll range is then a single slot, from -352 to -566, and one press on a slide
// button crosses all of it. That is why each press swaps which button is shown.
TEST_F(InventoryStrip, FourKindsShowTheRightButtonUntilScrolledThenTheLeftOne) {
  Load(3);
  UIScrollingInventory& strip = *UIScrollingInventory::Instance;
  GameplayController& gc = *GameplayController::Instance;
  for (ObjectType k : {ObjectType::ROAD_HORIZONTAL, ObjectType::ROAD_DIAGONAL_UP, ObjectType::CONNECTION_VERTICAL,
                       ObjectType::BALLOON})
    gc.currentInventory[k] = 2;
  ItemView::Instance->IniInventory();
  strip.UpdateInventoryUI(true);
  Frames(FramesFor(0.4f));
  EXPECT_FLOAT_EQ(strip.contentRect->sizeDelta().x, 31 + 4 * 214.0f);
  EXPECT_FALSE(strip.btnLeftSlide->gameObject().activeSelf());
  ASSERT_TRUE(strip.btnRightSlide->gameObject().activeSelf());

  TapWidget(strip.btnRightSlide->gameObject());
  Frames(FramesFor(0.4f));
  EXPECT_FLOAT_EQ(strip.contentRect->anchoredPosition().x, strip.maxRightScroll);
  EXPECT_TRUE(strip.btnLeftSlide->gameObject().activeSelf());
  EXPECT_FALSE(strip.btnRightSlide->gameObject().activeSelf());

  TapWidget(strip.btnLeftSlide->gameObject());
  Frames(FramesFor(0.4f));
  EXPECT_FLOAT_EQ(strip.contentRect->anchoredPosition().x, strip.minLeftScroll);
  EXPECT_FALSE(strip.btnLeftSlide->gameObject().activeSelf());
}

TEST_F(InventoryStrip, APieceComesOutOnlyHalfAUnitAboveTheLowestPointOfThePress) {
  Load(1);
  DraggingManager& dm = *DraggingManager::Instance;
  const glm::vec2 at = Centre(Slot(ObjectType::ROAD_HORIZONTAL)->gameObject());
  const float u = PixelsPerUnit();
  input().Press(at);
  Frames(1);
  // Offsets are in world units from the press point. The lowest is -1, so -0.6 and -0.52 are rises
  // of 0.4 and 0.48 and stay below the half unit, while -0.4 is a rise of 0.6 and brings the piece
  // out. All four lie below the press point, so a reference fixed at the press would never start
  // the drag.
  struct Step { float dy; bool dragging; };
  // Down one unit first: the reference follows the pointer down.
  const Step steps[] = {{-1.0f, false}, {-0.6f, false}, {-0.52f, false}, {-0.4f, true}};
  for (const Step& s : steps) {
    input().MoveTo(at + glm::vec2(0, s.dy * u));
    Frames(1);
    EXPECT_EQ(dm.isDrag, s.dragging) << s.dy;
  }
  ASSERT_TRUE(dm.currentDragObject);
  EXPECT_EQ(dm.currentDragObject->name(), "RoadHorizontal(Clone)");
  EXPECT_FALSE(UIScrollingInventory::Instance->hasTarget);  // one piece per press
  // Sideways scrolling is off while a piece is held, so the strip does not move under the finger;
  // the release has to switch it on again.
  EXPECT_FALSE(UIScrollingInventory::Instance->scrollRect->horizontal);
  input().Release(at + glm::vec2(0, -0.4f * u));  // back over the strip: off the grid
  Frames(1);
  EXPECT_FALSE(dm.isDrag);
  EXPECT_TRUE(UIScrollingInventory::Instance->scrollRect->horizontal);
  EXPECT_EQ(Slot(ObjectType::ROAD_HORIZONTAL)->currentStack(), 2);  // nothing was placed
}

TEST_F(InventoryStrip, TheLastPieceShrinksItsSlotAwayAndARemovedOneGrowsItBack) {
  Load(3);
  DraggingManager& dm = *DraggingManager::Instance;
  ItemSlot* roads = Slot(ObjectType::ROAD_HORIZONTAL);
  // Level 3 hands out three planks, each two units long, so starts at 0, 2 and 4 join end to end
  // and empty the stack.
  for (float x : {0.0f, 2.0f, 4.0f}) DragFromStrip(ObjectType::ROAD_HORIZONTAL, {x, 1});
  EXPECT_EQ(roads->currentStack(), 0);
  EXPECT_FALSE(dm.canDrag);  // shrinking: no presses
  Frames(FramesFor(0.3f));
  EXPECT_FALSE(roads->gameObject().activeSelf());
  EXPECT_TRUE(dm.canDrag);
  auto shown = ItemView::Instance->ShownSlots();
  ASSERT_EQ(shown.size(), 1u);  // the strip closed up
  EXPECT_FLOAT_EQ(shown[0]->GetComponent<engine::RectTransform>()->anchoredPosition().x, 31);

  const glm::vec2 road = ScreenOf(Origin() + glm::vec2(5, 1));  // the middle of the plank at [4, 1]
  Tap(road);
  Tap(road);  // a double tap removes it
  EXPECT_EQ(roads->currentStack(), 1);
  EXPECT_TRUE(roads->gameObject().activeSelf());
  Frames(FramesFor(0.1f));
  // Sampled partway through the growth, the width has to lie strictly between nothing and the full
  // 214; a slot that jumped to its size would fail here. Presses are checked again only after the
  // growth has ended.
  const float growing = roads->thisRect->sizeDelta().x;
  EXPECT_GT(growing, 0);
  EXPECT_LT(growing, 214);
  Frames(FramesFor(0.25f));
  EXPECT_TRUE(dm.canDrag);
  EXPECT_FLOAT_EQ(roads->thisRect->sizeDelta().x, 214);
  EXPECT_FLOAT_EQ(roads->transform().localScale().x, 1);
  EXPECT_EQ(ItemView::Instance->ShownSlots().size(), 2u);
}

// Pieces are matched to slots by the name of a copy, such as "RoadHorizontal(Clone)". A name
// without that ending, or of no known kind, leaves the stacks as they are.
TEST_F(InventoryStrip, UnknownReturnsAreIgnoredAndAStackNeverGoesBelowZero) {
  Load(1);
  ItemSlot* roads = Slot(ObjectType::ROAD_HORIZONTAL);
  ItemView::Instance->ReturnToPool("Nothing(Clone)");
  ItemView::Instance->ReturnToPool("RoadHorizontal");  // not a copy's name
  EXPECT_EQ(roads->currentStack(), 2);
  // A negative count is stored as 0 and the label shows the same, and taking a piece out of an
  // empty stack keeps it at 0.
  roads->SetCurrentStack(-3);
  EXPECT_EQ(roads->currentStack(), 0);
  EXPECT_EQ(roads->stackNumber->GetText(), "0");
  roads->ItemTakenOut();
  EXPECT_EQ(roads->currentStack(), 0);
}


TEST_F(InventoryStrip, AClampedScrollbarStopsShortOfItsEnd) {
  Load(1);
  engine::SceneObject* bar = world.CreateObject("Bar", &UIManager::Instance->transform());
  bar->AddComponent<engine::RectTransform>();
  auto* scrollbar = bar->AddComponent<engine::Scrollbar>();
  bar->AddComponent<Spanfolk::Gameplay::UI::ScrollClamp>();
  Frames(1);
  for (auto [in, out] : {std::pair{0.5f, 0.5f}, {0.99f, 0.95f}, {1.0f, 0.95f}, {0.0f, 0.0f}}) {
    // The value is read back with no frame in between, so the limit has to hold at once. Only
    // values above 0.95 are changed: 0.99 and 1 both read 0.95, while 0 and 0.5 pass through.
    scrollbar->SetValue(in);
    EXPECT_FLOAT_EQ(scrollbar->value(), out) << in;
  }
}

}  // namespace
}  // namespace gameplay_ui
