// A lost stage says why before the replay clears it: the line on the screen, the ring where it went
// wrong, the replay still three seconds after the loss. A hero who falls through the bridge or stops
// getting anywhere loses the stage the same way, and the headless player names each outcome.
#include <gtest/gtest.h>

#include "engine/physics/box_collider_2d.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/rigidbody_2d.h"
#include "game/gameplay/character/character_controller.h"
#include "game/gameplay/ui/failure_notice.h"
#include "gameplay_ui_fixture.h"
#include "game/game_layers.h"

namespace gameplay_ui {
namespace {

using Spanfolk::Gameplay::StageFailure;
using Spanfolk::Gameplay::Character::CharacterController;
using Spanfolk::Gameplay::Development::PiecePlacement;
using Spanfolk::Gameplay::Development::StageResult;
using Spanfolk::Gameplay::Development::StageSolution;
using Spanfolk::Gameplay::UI::FailureNotice;

class StageFailureTest : public GameplayUiTest {
 protected:
  GameplayController& gc() { return *GameplayController::Instance; }
  CharacterController& hero() { return *CharacterController::Instance; }
  FailureNotice& notice() { return *FailureNotice::Instance; }
  glm::vec2 Mark() { return glm::vec2(notice().obj_marker->transform().position()); }
  void Start() {
    TapWidget(*gc().obj_btnGo);
    ASSERT_TRUE(hero().isWalking);
  }
  // The shipped solution's first stage.
  static StageSolution Shipped(int level) {
    std::string why;
    auto solution = Spanfolk::Gameplay::Development::LoadSolutionFile(
        (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
    EXPECT_TRUE(solution && !solution->stages.empty()) << why;
    return solution && !solution->stages.empty() ? solution->stages[0] : StageSolution{};
  }
  // Its road planks only.
  static StageSolution ShippedRoads(int level) {
    StageSolution roads;
    for (const PiecePlacement& p : Shipped(level).pieces)
      if (p.kind == ObjectType::ROAD_HORIZONTAL) roads.pieces.push_back(p);
    return roads;
  }
  void Place(const StageSolution& pieces) {
    StageResult r;
    std::string error;
    ASSERT_TRUE(player.PlaceStage(0, pieces, r, error)) << error;
    Frames(FramesFor(0.6f));
  }
};

TEST_F(StageFailureTest, ABrokenBridgeIsMarkedAtItsHingeAndSaysSoUntilTheReplayThreeSecondsLater) {
  Load(3);
  // The planks without their struts: a joint between planks gives way.
  const StageSolution roads = ShippedRoads(3);
  ASSERT_GE(roads.pieces.size(), 2u);
  Place(roads);
  EXPECT_FALSE(notice().isShown());
  engine::Ref<BridgeController> lost = &Stage();
  Start();
  ASSERT_TRUE(player.WaitFrames([&] { return gc().bridgeBreak(); }, FramesFor(10)));
  EXPECT_EQ(gc().stageFailure(), StageFailure::BridgeBroke);
  EXPECT_TRUE(notice().isShown());
  EXPECT_EQ(notice().text_reason->GetText(), "The bridge broke");
  ASSERT_TRUE(notice().obj_marker->activeInHierarchy());
  float nearest = 1e9f;
  for (size_t i = 1; i < roads.pieces.size(); ++i)
    nearest = std::min(nearest, glm::distance(Mark(), Origin() + roads.pieces[i].start));
  EXPECT_LT(nearest, 0.6f) << "the ring is at a joint between planks, where it broke";

  Frames(FramesFor(GameplayController::kReplayDelay) - 5);
  EXPECT_TRUE(lost) << "the replay waits its three seconds";
  EXPECT_TRUE(notice().isShown());
  Frames(10);
  EXPECT_FALSE(lost) << "replayed from the pristine copy";
  EXPECT_FALSE(gc().bridgeBreak());
  EXPECT_FALSE(notice().isShown());
  EXPECT_FALSE(notice().obj_marker->activeInHierarchy());
  EXPECT_EQ(gc().stageFailure(), StageFailure::None);
}

TEST_F(StageFailureTest, AHeroWhoDropsThroughTheRoadLosesTheStageWhereHeFell) {
  Load(1);
  const StageSolution roads = ShippedRoads(1);
  ASSERT_FALSE(roads.pieces.empty());
  Place(roads);
  Start();
  const float gapX = Origin().x + roads.pieces[0].start.x + 1;
  ASSERT_TRUE(player.WaitFrames([&] { return hero().transform().position().x > gapX; }, FramesFor(10)));
  // Nothing holds him up any more: he drops through the plank without a hinge breaking.
  hero().collider()->SetEnabled(false);
  StageResult result;
  player.RunStage(0, result);
  EXPECT_EQ(result.outcome, "fell");
  EXPECT_FALSE(result.firstBreak);
  EXPECT_LT(result.seconds, 5);
  EXPECT_EQ(gc().stageFailure(), StageFailure::HeroFell);
  EXPECT_EQ(notice().text_reason->GetText(), "The hero fell");
  ASSERT_TRUE(notice().obj_marker->activeInHierarchy());
  EXPECT_NEAR(Mark().x, gapX, 0.5f);
  EXPECT_GE(Mark().y, Stage().gridCord.leftBot.y) << "marked at the road he fell through, not in the water";
}

TEST_F(StageFailureTest, AHeroStoppedShortOfTheFarBankIsStuckAfterAFewSeconds) {
  Load(1);
  Place(ShippedRoads(1));
  // A wall on the far bank that he cannot walk through.
  ASSERT_FALSE(Stage().roadComponents.empty());
  const glm::vec2 wallAt = glm::vec2(Stage().roadComponents.back().finishPoint->transform().position()) + glm::vec2(1, 1);
  engine::SceneObject* wall = world.CreateObject("Wall");
  wall->SetLayer(Spanfolk::GameLayers::kGround);
  wall->transform().SetPosition(glm::vec3(wallAt, 0));
  wall->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
  wall->AddComponent<engine::BoxCollider2D>()->SetSize({0.4f, 2});
  Start();
  StageResult result;
  player.RunStage(0, result);
  EXPECT_EQ(result.outcome, "stalled");
  EXPECT_GT(result.seconds, GameplayController::kStuckSeconds);
  EXPECT_LT(result.seconds, GameplayController::kStuckSeconds + 4) << "long before the 60 s time-out";
  EXPECT_EQ(notice().text_reason->GetText(), "The hero got stuck");
  EXPECT_NEAR(Mark().x, wallAt.x, 0.8f);
}

// A vertical strut stood on the finish anchor is knocked loose by the hero and blocks his way.
TEST_F(StageFailureTest, AStrutOnTheFinishAnchorThatBlocksTheHeroIsStuckNotATimeOut) {
  Load(10);
  StageSolution pieces = Shipped(10);
  ASSERT_FALSE(pieces.pieces.empty());
  // One strut more than the stage gives, for the finish anchor.
  Stage().inventoryData[ObjectType::CONNECTION_VERTICAL] += 1;
  gc().SetCurrentBridgeController(&Stage());
  Frames(FramesFor(0.6f));
  const glm::vec2 finish = glm::vec2(Stage().roadComponents.back().finishPoint->transform().position()) - Origin();
  pieces.pieces.push_back({ObjectType::CONNECTION_VERTICAL, finish + glm::vec2(0, 1)});
  Place(pieces);
  Start();
  StageResult result;
  player.RunStage(0, result);
  EXPECT_EQ(result.outcome, "stalled");
  EXPECT_EQ(notice().text_reason->GetText(), "The hero got stuck");
  EXPECT_LT(result.seconds, 15) << "long before the 60 s time-out";
}

}  // namespace
}  // namespace gameplay_ui
