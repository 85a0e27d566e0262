// Rebuilding the last bridge: after a failed stage is replayed, one press puts the failed attempt's
// pieces back through the strip (its counts go down as for a finger) and undo takes them back one by one.
#include <gtest/gtest.h>

#include "game/gameplay/buildobjects/build_object.h"
#include "game/gameplay/character/character_controller.h"
#include "gameplay_ui_fixture.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::BuildObjects::BuildObject;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;

// Plays a stage through the real controllers and compares two counters, pieces on the grid and
// pieces left in the strip, across a loss, its replay and a rebuild. Place lays a layout down,
// FailAndReplay starts the stage and returns once the replayed stage is ready, and the tests then
// rebuild by the button or by a direct call. Strip counts are read before Place, so later
// expectations are offsets from the untouched stock.
class Rebuild : public GameplayUiTest {
 protected:
  GameplayController& gc() { return *GameplayController::Instance; }
  DraggingManager& dm() { return *DraggingManager::Instance; }
  engine::SceneObject& button() { return UIManager::Instance->btn_rebuild->gameObject(); }
  int Count(ObjectType kind) { return Slot(kind)->currentStack(); }
  // Fixed pieces belong to the stage itself, so they are left out and an untouched stage counts 0.
  size_t Pieces() {
    size_t n = 0;
    for (auto& p : Stage().allBuiltObject)
      if (p && !p->isFixed()) ++n;
    return n;
  }
  // The start is given relative to the stage origin, as in the layouts, and matched within a
  // thousandth of a unit because positions are floats.
  bool Has(ObjectType kind, glm::vec2 start) {
    for (auto& p : Stage().allBuiltObject)
      if (p && p->objectType == kind && glm::length(p->startPoint - (Origin() + start)) < 1e-3f) return true;
    return false;
  }
  // A failed ASSERT here returns from this helper alone, and the calling test carries on.
  void Place(const StageSolution& pieces) {
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(0, pieces, r, error)) << error;
    Frames(FramesFor(0.6f));
  }
  // Starts the stage and waits for its loss and replay.
  void FailAndReplay() {
    TapWidget(*gc().obj_btnGo);
    ASSERT_TRUE(player.WaitFrames([&] { return gc().bridgeBreak(); }, FramesFor(10)));
    EXPECT_FALSE(button().activeInHierarchy()) << "not while the bridge is falling";
    // The break flag clears when the replay has replaced the stage, so what follows runs on the
    // new one.
    ASSERT_TRUE(player.WaitFrames([&] { return !gc().bridgeBreak(); }, FramesFor(5)));
    Frames(FramesFor(0.6f));
  }
  // Level 3's planks without the struts under them: they give way.
  const StageSolution planks{{{ObjectType::ROAD_HORIZONTAL, {0, 1}},
                              {ObjectType::ROAD_HORIZONTAL, {2, 1}},
                              {ObjectType::ROAD_HORIZONTAL, {4, 1}},
                              {ObjectType::CONNECTION_VERTICAL, {2, 1}}}};
};

TEST_F(Rebuild, OnePressPutsTheFailedAttemptBackAndUndoTakesItBackPieceByPiece) {
  Load(3);
  const int roads = Count(ObjectType::ROAD_HORIZONTAL), struts = Count(ObjectType::CONNECTION_VERTICAL);
  EXPECT_FALSE(button().activeInHierarchy()) << "nothing has failed yet";
  Place(planks);
  EXPECT_FALSE(button().activeInHierarchy());
  // The wrapper stops the test if the helper failed fatally; otherwise the checks below would run
  // on a stage that was never replayed.
  ASSERT_NO_FATAL_FAILURE(FailAndReplay());
  ASSERT_EQ(Pieces(), 0u) << "the replay starts from the pristine stage";
  ASSERT_EQ(Count(ObjectType::ROAD_HORIZONTAL), roads);
  ASSERT_TRUE(button().activeInHierarchy());

  TapWidget(button());
  Frames(FramesFor(0.4f));
  EXPECT_EQ(Pieces(), planks.pieces.size());
  for (auto& p : planks.pieces) EXPECT_TRUE(Has(p.kind, p.start)) << static_cast<int>(p.kind);
  // The layout holds three roads and one strut, so the strip must drop by exactly 3 and 1.
  EXPECT_EQ(Count(ObjectType::ROAD_HORIZONTAL), roads - 3);
  EXPECT_EQ(Count(ObjectType::CONNECTION_VERTICAL), struts - 1);
  EXPECT_FALSE(button().activeInHierarchy()) << "used once";

  // Undo: one piece at a time, each back in the strip.
  size_t left = Pieces();
  // Four pieces need four undos; a single undo that removed the whole rebuild would fail the first
  // count check, 0 instead of 3.
  while (left > 0) {
    ASSERT_TRUE(dm().Undo());
    Frames(FramesFor(0.4f));
    ASSERT_EQ(Pieces(), left - 1);
    --left;
  }
  EXPECT_EQ(Count(ObjectType::ROAD_HORIZONTAL), roads);
  EXPECT_EQ(Count(ObjectType::CONNECTION_VERTICAL), struts);
}

TEST_F(Rebuild, PiecesAlreadyPlacedAgainAreNotDoubledAndTheCountsStayRight) {
  Load(3);
  const int roads = Count(ObjectType::ROAD_HORIZONTAL);
  Place(planks);
  ASSERT_NO_FATAL_FAILURE(FailAndReplay());
  DragFromStrip(ObjectType::ROAD_HORIZONTAL, {0, 1});
  Frames(FramesFor(0.4f));
  ASSERT_EQ(Pieces(), 1u);
  // The attempt had four pieces and the road at (0, 1) already stands again, so three are added.
  EXPECT_EQ(dm().RebuildLastAttempt(), 3);
  Frames(FramesFor(0.4f));
  EXPECT_EQ(Pieces(), 4u);
  // One road dragged by hand and two rebuilt make three taken from the strip; the fourth piece is
  // the strut.
  EXPECT_EQ(Count(ObjectType::ROAD_HORIZONTAL), roads - 3);
  EXPECT_EQ(dm().RebuildLastAttempt(), 0) << "nothing left to rebuild";
}

TEST_F(Rebuild, ACrossedStageOffersNoRebuild) {
  Load(1);
  Place({{{ObjectType::ROAD_HORIZONTAL, {0, 0}}}});
  TapWidget(*gc().obj_btnGo);
  // A bridge count above zero is the sign that the stage was crossed.
  ASSERT_TRUE(player.WaitFrames([&] { return gc().bridgeCount > 0; }, FramesFor(20)));
  Frames(FramesFor(1));
  EXPECT_FALSE(dm().RebuildOffered());
  EXPECT_FALSE(button().activeInHierarchy());
}

}  // namespace
}  // namespace gameplay_ui
