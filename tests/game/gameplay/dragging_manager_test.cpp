// Placement by touch on the real test stage: snapping per kind, the in-grid test, drops refused and
// accepted, double taps, picking and lifting, all driven through the pointer and the main camera.
#include <gtest/gtest.h>

#include <string>

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collider_2d.h"
#include "engine/render/camera.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/ui/ui_manager.h"

using namespace bridge_test;
using Spanfolk::Data::ObjectType;
using Spanfolk::Gameplay::DraggingManager;
using Spanfolk::Gameplay::RectGrid;

// SnapToGrid is called with its whole lattice passed in, so no stage is needed. Columns lie 2
// apart counted from gridStartX and rows 1 apart. For the first case (6.9 - 3) / 2 = 1.95 floors
// to 1, giving column 3 + 2 = 5; the balloon instead rounds (0.2 + 3) / 2 = 1.6 up to 2, giving -3
// + 4 = 1.
TEST(Snapping, EachKindTakesItsCellOrLine) {
  struct Case {
    const char* name;
    ObjectType kind;
    float gridStartX;
    glm::vec2 target;
    glm::vec2 corner;  // the snapped grid corner, before the piece's snap offset
  };
  // Flat pieces floor the column and round the row, vertical struts round the column and floor the
  // row, diagonals floor both, and balloons and weights round both. Halves go to the even number:
  // the weight at x 3 is 1.5 cells along and takes 2, so x 4, while its row 0.5 takes 0.
  const Case cases[] = {
      {"odd origin: horizontal road takes the cell column", ObjectType::ROAD_HORIZONTAL, 3, {6.9f, 1.2f}, {5, 1}},
      {"negative odd origin: balloon to the nearest corner", ObjectType::BALLOON, -3, {0.2f, 1.5f}, {1, 2}},
      {"row 2.5 rounds to the even row", ObjectType::ROAD_HORIZONTAL, 0, {1, 2.5f}, {0, 2}},
      {"row 3.5 rounds to the even row", ObjectType::ROAD_HORIZONTAL, 0, {1, 3.5f}, {0, 4}},
      {"horizontal strut as a road", ObjectType::CONNECTION_HORIZONTAL, 0, {3.99f, 0.4f}, {2, 0}},
      {"vertical strut: nearest column, row below", ObjectType::CONNECTION_VERTICAL, 0, {2.9f, 1.7f}, {2, 1}},
      {"vertical strut on an odd lattice", ObjectType::CONNECTION_VERTICAL, 3, {2.1f, -0.2f}, {3, -1}},
      {"diagonal takes the cell holding the target", ObjectType::ROAD_DIAGONAL_UP, 0, {3.5f, 1.7f}, {2, 1}},
      {"diagonal below zero floors downwards", ObjectType::CONNECTION_DIAGONAL_DOWN, -4, {-0.5f, -0.2f}, {-2, -1}},
      {"weight rounds halves to even", ObjectType::WEIGHT, 0, {3, 0.5f}, {4, 0}},
  };
  // The two components differ and neither is zero, so a dropped or swapped offset fails. Both are
  // exact in binary, which lets the check below use plain equality.
  const glm::vec2 offset{0.25f, 0.5f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DraggingManager::SnapToGrid(c.target, c.kind, c.gridStartX, {2, 1}, offset), c.corner + offset);
  }
}

// A flat piece or a balloon may be half a row above or below the grid, because its row is rounded:
// -0.5 and 3.5 pass on a grid of rows 0 to 3, -0.51 does not. Vertical struts get no such margin,
// so -0.1 already fails, and the sides are not widened, so x 6 passes and 6.01 does not.
TEST(Snapping, InGridIncludesTheEdgesAndWidensRowsForFlatPieces) {
  const RectGrid grid{{0, 0}, {6, 3}};
  struct Case {
    glm::vec2 p;
    ObjectType kind;
    bool in;
  };
  const Case cases[] = {
      {{6, 1}, ObjectType::ROAD_HORIZONTAL, true},        {{3, -0.5f}, ObjectType::ROAD_HORIZONTAL, true},
      {{3, -0.51f}, ObjectType::ROAD_HORIZONTAL, false},  {{3, 3.5f}, ObjectType::BALLOON, true},
      {{3, -0.1f}, ObjectType::CONNECTION_VERTICAL, false}, {{6.01f, 1}, ObjectType::ROAD_DIAGONAL_UP, false},
      {{0, 0}, ObjectType::ROAD_DIAGONAL_DOWN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.p.x) + "," + std::to_string(c.p.y));
    EXPECT_EQ(DraggingManager::IsInGrid(c.p, grid, DraggingManager::OffSetYOf(c.kind)), c.in);
  }
}

namespace {

// A stage, the placement manager from its template and a main camera over the grid.
class Placement : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* camObj = w.CreateObject("Main Camera");
    camObj->SetTag("MainCamera");
    camObj->transform().SetPosition({3, 1.5f, -10});
    cam = camObj->AddComponent<engine::Camera>();
    stage = SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    engine::SceneObject* tpl = engine::Resources::Load("Gameplay/DraggingManager");
    ASSERT_NE(tpl, nullptr);
    dm = w.Instantiate(*tpl)->GetComponent<DraggingManager>();
    ASSERT_NE(dm, nullptr);
    // The manager gets its stage and grid by hand, before the first step, so that its first frame
    // already has both.
    dm->currentBridgeController = stage;
    dm->currentGrid = stage->gridCord;
    // These events belong to the class and not to this manager, so they outlast the fixture. The
    // callbacks capture `this`, and TearDown has to take them off again.
    DraggingManager::OnSuccessSnap.Subscribe(this, [this] { ++successes; });
    DraggingManager::OnFinishDragging.Subscribe(this, [this] { ++finishes; });
    w.Step(0.02f);
  }
  void TearDown() override {
    DraggingManager::OnSuccessSnap.Unsubscribe(this);
    DraggingManager::OnFinishDragging.Unsubscribe(this);
  }

  // Projects a point of the z = 0 plane, where the pieces lie, so tests can give pointer positions
  // in world units.
  glm::vec2 Screen(glm::vec2 world) const { return glm::vec2(cam->WorldToScreenPoint(glm::vec3(world, 0))); }
  void Frame(float dt = 0.02f) { w.Step(dt); }
  // A finger pulls `kind` out of the strip and lets go where the piece shows at `pieceAt`.
  BuildObject* DragFromStrip(ObjectType kind, glm::vec2 pieceAt) {
    input().Press(Screen({3, -3}));  // the finger is down on a slot of the strip, below the grid
    Frame();
    engine::SceneObject* obj = dm->BeginDragFromStrip(kind);
    if (!obj) return nullptr;
    // Held as a Ref because a refused drop destroys the piece during the release frame; the
    // function then returns null instead of a dangling pointer.
    engine::Ref<BuildObject> piece = obj->GetComponent<BuildObject>();
    // A piece held by touch shows kFingerLift above the finger, so the finger goes that much lower
    // than the wanted spot.
    input().MoveTo(Screen(pieceAt - glm::vec2(0, DraggingManager::kFingerLift)));
    Frame();
    input().Release();
    Frame();
    return piece.get();
  }
  // `after` is how long the finger stays down. With the default, a whole tap takes 0.04 s: one
  // frame pressed and one released.
  void Tap(glm::vec2 at, float after = 0.02f) {
    input().Press(Screen(at));
    Frame(after);
    input().Release(Screen(at));
    Frame();
  }
  // Compares addresses only and never reads through `piece`, so a null from a destroyed piece's
  // Ref may be passed in.
  bool InStructure(const BuildObject* piece) const {
    for (auto& p : stage->allBuiltObject)
      if (p.get() == piece) return true;
    return false;
  }
  engine::InputSystem& input() { return w.GetSystem<engine::InputSystem>(); }

  // The world owns the objects; the raw pointers below only look into it.
  engine::World w;
  engine::Camera* cam = nullptr;
  BridgeController* stage = nullptr;
  DraggingManager* dm = nullptr;
  int successes = 0;
  int finishes = 0;
};

}  // namespace

TEST_F(Placement, RoadFromTheStripSnapsOntoTheAnchorAndIsTakenFromTheStrip) {
  // Column 1.3 / 2 floors to 0 and row 0.2 rounds to 0, so the road runs from (0, 0) to (2, 0)
  // with its centre at (1, 0).
  BuildObject* road = DragFromStrip(ObjectType::ROAD_HORIZONTAL, {1.3f, 0.2f});
  ASSERT_NE(road, nullptr);
  EXPECT_EQ(road->startPoint, glm::vec2(0, 0));
  EXPECT_EQ(road->endPoint, glm::vec2(2, 0));
  EXPECT_EQ(road->transform().position(), glm::vec3(1, 0, 0));
  EXPECT_TRUE(InStructure(road));
  EXPECT_TRUE(road->startJoint);  // hinged to the left anchor
  EXPECT_EQ(road->transform().parent(), &stage->objHolder->transform());
  EXPECT_TRUE(road->GetComponent<engine::Collider2D>()->enabled());
  EXPECT_EQ(successes, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(dm->isDrag);
  EXPECT_FALSE(dm->currentDragObject);
}

TEST_F(Placement, RefusedDropsNeverEnterTheStructure) {
  Place(w, *stage, "ConnectionHorizontal", {2, 2});
  Place(w, *stage, "ConnectionHorizontal", {4, 2});  // a point at (4, 2) with struts only
  Place(w, *stage, "RoadHorizontal", {0, 1});
  Place(w, *stage, "RoadHorizontal", {2, 1});  // a point at (2, 1) with roads
  ASSERT_TRUE(stage->PointAt({4, 2}));
  ASSERT_TRUE(stage->PointAt({2, 1}));
  const size_t before = stage->allBuiltObject.size();

  struct Case {
    const char* name;
    ObjectType kind;
    glm::vec2 pieceAt;
    bool lands;
    const char* logged;
  };
  // The first two drops snap to (2, 2) and (4, 2), where struts already join the same ends; a
  // different kind does not help. The balloons snap to (4, 2) and (2, 1), and only the second
  // point has a road to hang from.
  const Case cases[] = {
      {"a strut exactly on a strut", ObjectType::CONNECTION_HORIZONTAL, {3, 2.1f}, false, "Trung vi tri"},
      {"a road exactly over a strut with the same ends", ObjectType::ROAD_HORIZONTAL, {5, 1.9f}, false, "Trung vi tri"},
      {"off the grid", ObjectType::ROAD_HORIZONTAL, {9, 1}, false, nullptr},
      {"a balloon on a point with struts only", ObjectType::BALLOON, {4.1f, 2.1f}, false, nullptr},
      {"a balloon on a road point", ObjectType::BALLOON, {2.2f, 0.8f}, true, nullptr},
  };
  int expectedSuccesses = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case, so a message from an earlier drop cannot satisfy this one.
    engine::LogCapture log;
    engine::Ref<BuildObject> piece = DragFromStrip(c.kind, c.pieceAt);
    Frame();
    EXPECT_EQ(bool(piece), c.lands);
    if (c.lands) ++expectedSuccesses;
    EXPECT_EQ(successes, expectedSuccesses);
    if (c.logged) {
      EXPECT_TRUE(log.Contains(c.logged));
      EXPECT_TRUE(dm->isObstacle);
    }
  }
  // Finishing is raised for refused drops too, so all five count, while success counted only the
  // one that landed.
  EXPECT_EQ(finishes, 5);
  EXPECT_EQ(stage->allBuiltObject.size(), before + 1);  // the balloon
}

TEST_F(Placement, TwoPressesWithinThreeTenthsOfASecondRemoveAPiece) {
  struct Case {
    float gap;
    bool removed;
  };
  float row = 2;
  for (const Case& c : {Case{0.25f, true}, Case{0.35f, false}}) {
    SCOPED_TRACE(c.gap);
    Frame(0.5f);  // well after any earlier press
    engine::Ref<BuildObject> road = Place(w, *stage, "RoadHorizontal", {0, row});
    engine::Ref<BuildObject> next = Place(w, *stage, "RoadHorizontal", {2, row});
    ASSERT_TRUE(stage->PointAt({2, row}));
    Frame();
    engine::LogCapture log;
    Tap({1, row});
    // The first tap has already used 0.04 s since its press, so this step brings the time from
    // press to press to exactly c.gap.
    w.Step(c.gap - 0.04f);
    Tap({1, row});
    EXPECT_EQ(!road, c.removed);
    EXPECT_EQ(InStructure(road.get()), !c.removed);
    EXPECT_EQ(log.Contains("Cant found path"), c.removed);  // the road check ran without trails
    ASSERT_TRUE(stage->PointAt({2, row}));
    // The point is shared by both roads, so it must lose just the removed one from its list.
    EXPECT_EQ(stage->PointAt({2, row})->connectedObject.size(), c.removed ? 1u : 2u);
    EXPECT_TRUE(next);
    if (c.removed) {  // the last piece at a point takes the point with it
      Frame(0.5f);
      Tap({3, row});
      Tap({3, row});
      EXPECT_FALSE(next);
      EXPECT_FALSE(stage->PointAt({2, row}));
    }
    // The second case uses another row, clear of whatever the first left behind.
    row += 1;
  }
  EXPECT_EQ(successes, 0);
}

TEST_F(Placement, BalloonUnderTheFingerIsPickedBeforeANearerRoad) {
  Place(w, *stage, "RoadHorizontal", {0, 1});
  Place(w, *stage, "RoadHorizontal", {2, 1});
  BuildObject* balloon = Place(w, *stage, "Balloon", {2, 1});
  ASSERT_NE(balloon, nullptr);
  Frame();
  input().Press(Screen({2.45f, 1}));  // on the second road, 0.45 from the balloon
  Frame();
  // The press alone picks the piece; nothing has been moved or released yet.
  EXPECT_EQ(dm->objectTemp.get(), &balloon->gameObject());
  EXPECT_TRUE(dm->isDrag);
}

TEST_F(Placement, LiftingAPieceMovesItAndNeverTakesFromTheStrip) {
  engine::Ref<BuildObject> road = Place(w, *stage, "RoadHorizontal", {0, 2});
  Frame();
  input().Press(Screen({1, 2}));
  Frame();
  input().MoveTo(Screen({1.5f, 2}));  // 0.25 squared: only touched
  Frame();
  EXPECT_TRUE(InStructure(road.get()));
  input().MoveTo(Screen({3.2f, 0.7f}));  // piece shows at (3.2, 2.1): the cell from (2, 2)
  Frame();
  // Lifting destroys the placed piece and puts a new object in hand, so `road` goes null and the
  // checks below follow `lifted`.
  EXPECT_FALSE(road);  // taken out of the structure
  ASSERT_TRUE(dm->currentDragObject);
  auto* lifted = dm->currentDragObject->GetComponent<BuildObject>();
  EXPECT_TRUE(lifted->isBuild);
  input().Release();
  Frame();
  EXPECT_TRUE(InStructure(lifted));
  EXPECT_EQ(lifted->startPoint, glm::vec2(2, 2));
  // Success is raised for pieces taken from the strip, so moving a placed one raises only the
  // finish.
  EXPECT_EQ(successes, 0);
  EXPECT_EQ(finishes, 1);
}

TEST_F(Placement, FixedPiecesCannotBeTouchedAndLiveBridgesTakeNoInput) {
  engine::Ref<BuildObject> road = Place(w, *stage, "RoadHorizontal", {0, 2});
  road->SetIsFixed(true);
  Frame();
  // Two taps 0.04 s apart would remove an ordinary piece, as the double-tap test shows.
  Tap({1, 2});
  Tap({1, 2});
  EXPECT_TRUE(road);
  EXPECT_FALSE(dm->objectTemp);

  // Raising OnStart turns canDrag off, and the strip then hands out nothing.
  Spanfolk::Gameplay::UI::UIManager::OnStart.Raise();
  EXPECT_FALSE(dm->canDrag);
  EXPECT_EQ(dm->BeginDragFromStrip(ObjectType::ROAD_HORIZONTAL), nullptr);
}

TEST_F(Placement, EditingModePlacesTheKeypadPieceWithoutTheStrip) {
  input().TapKey(engine::KeyCode::E);
  Frame();
  input().TapKey(engine::KeyCode::Keypad4);  // entry 3: the vertical strut
  // Here the piece snaps from the pointer itself, without the finger lift: 4.1 rounds to column 4
  // and 1.6 floors to row 1. The strut starts at its upper end, hence (4, 2) down to (4, 1).
  input().MoveTo(Screen({4.1f, 1.6f}));
  Frame();
  ASSERT_TRUE(dm->editingMode);
  ASSERT_TRUE(dm->currentDragObject);
  input().Press(Screen({4.1f, 1.6f}));
  Frame();
  ASSERT_EQ(stage->allBuiltObject.size(), 1u);
  EXPECT_EQ(stage->allBuiltObject[0]->startPoint, glm::vec2(4, 2));
  EXPECT_EQ(stage->allBuiltObject[0]->endPoint, glm::vec2(4, 1));
  EXPECT_TRUE(dm->currentDragObject);  // still in hand for the next one
  EXPECT_EQ(successes, 0);

  input().TapKey(engine::KeyCode::R);
  Frame();
  EXPECT_FALSE(dm->editingMode);
  EXPECT_FALSE(dm->currentDragObject);
}

// The in-grid test takes the far edges themselves; a piece released there lands in the last cell
// inside the grid, never in the cell beyond it.
TEST_F(Placement, APieceReleasedOnTheGridsFarEdgeLandsInsideIt) {
  const RectGrid& g = stage->gridCord;
  struct Case {
    ObjectType kind;
    glm::vec2 pointer;  // where the dragged piece shows
  };
  // Each pointer lies exactly on the right edge, the top edge or both. On a grid 6 wide, flooring
  // x = 6 alone would give corner 6 and a road ending at 8, so the snap must hold the corner back
  // to 4.
  const Case cases[] = {
      {ObjectType::ROAD_HORIZONTAL, {g.topRight.x, 1}},
      {ObjectType::CONNECTION_HORIZONTAL, {g.topRight.x, 2}},
      {ObjectType::ROAD_DIAGONAL_UP, {g.topRight.x, g.topRight.y}},
      {ObjectType::CONNECTION_DIAGONAL_DOWN, {3, g.topRight.y}},
      {ObjectType::CONNECTION_VERTICAL, {2, g.topRight.y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Spanfolk::Data::ObjectTypeName(c.kind));
    input().Press(Screen({3, -3}));
    Frame();
    engine::SceneObject* obj = dm->BeginDragFromStrip(c.kind);
    ASSERT_NE(obj, nullptr);
    auto* piece = obj->GetComponent<BuildObject>();
    ASSERT_TRUE(dm->IsInGrid(c.pointer));
    // This overload of SnapToGrid takes no kind, so it is called while the piece is in hand. The
    // end offset counts from the start point, not from the snapped position.
    const glm::vec2 start = dm->SnapToGrid(c.pointer) + piece->startPointOffset;
    const glm::vec2 end = start + piece->endPointOffset;
    for (glm::vec2 p : {start, end}) {
      EXPECT_GE(p.x, g.leftBot.x);
      EXPECT_LE(p.x, g.topRight.x);
      EXPECT_GE(p.y, g.leftBot.y);
      EXPECT_LE(p.y, g.topRight.y);
    }
    // Letting go empties the hand before the next kind is pulled from the strip.
    input().Release();
    Frame();
  }
}
