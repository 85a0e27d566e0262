// The road check: which bank pairs road pieces join, the paths a trail shows, and what the answer
// switches (portal markers, the "Cant found path" line, trails), on the real test stage.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bridge_test_util.h"
#include "engine/core/log.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/check_road_trail.h"
#include "game/gameplay/ui/ui_manager.h"

using namespace bridge_test;
using Path = std::vector<glm::vec2>;

namespace {

struct Piece {
  const char* templ;
  glm::vec2 start;
};
struct Bank {
  glm::vec2 start, finish;
};

// Replaces the stage's bank pairs with markers at the given positions.
void SetBanks(engine::World& w, BridgeController& stage, const std::vector<Bank>& banks) {
  stage.roadComponents.clear();
  for (const Bank& b : banks) {
    Spanfolk::Gameplay::RoadComponent rc;
    rc.startPoint = w.CreateObject("S");
    rc.startPoint->transform().SetPosition(glm::vec3(b.start, 0));
    rc.finishPoint = w.CreateObject("F");
    rc.finishPoint->transform().SetPosition(glm::vec3(b.finish, 0));
    stage.roadComponents.push_back(rc);
  }
}

std::string Show(const std::vector<Path>& paths) {
  std::string s;
  for (const Path& p : paths) {
    s += "[";
    for (const glm::vec2& v : p) s += "(" + std::to_string(v.x) + "," + std::to_string(v.y) + ")";
    s += "]";
  }
  return s;
}

struct Case {
  const char* name;
  std::vector<Piece> pieces;
  std::vector<Bank> banks;
  bool joined;
  std::vector<Path> paths;
};

}  // namespace

TEST(RoadCheck, JoinsBanksOnlyByRoadsFollowedLeftToRight) {
  const Bank gap{{0, 2}, {6, 2}};
  const std::vector<Case> cases = {
      {"three roads span the gap",
       {{"RoadHorizontal", {0, 2}}, {"RoadHorizontal", {2, 2}}, {"RoadHorizontal", {4, 2}}},
       {gap},
       true,
       {{{0, 2}, {2, 2}, {4, 2}, {6, 2}}}},
      {"the middle road missing: the furthest reach is the partial path",
       {{"RoadHorizontal", {0, 2}}, {"RoadHorizontal", {4, 2}}},
       {gap},
       false,
       {{{0, 2}, {2, 2}}}},
      {"a finish left of the start is never reached",
       {{"RoadHorizontal", {0, 2}}, {"RoadHorizontal", {2, 2}}},
       {{{4, 2}, {0, 2}}},
       false,
       {{{4, 2}}}},
      {"first pair joined, second not",
       {{"RoadHorizontal", {0, 2}}, {"RoadHorizontal", {2, 2}}, {"RoadHorizontal", {4, 2}}},
       {gap, {{0, 0}, {2, 0}}},
       false,
       {{{0, 2}, {2, 2}, {4, 2}, {6, 2}}, {{0, 0}}}},
      {"a strut lying where a road is needed does not count",
       {{"RoadHorizontal", {0, 2}}, {"ConnectionHorizontal", {2, 2}}, {"RoadHorizontal", {4, 2}}},
       {gap},
       false,
       {{{0, 2}, {2, 2}}}},
      {"a marker 0.001 off the road end does not join",
       {{"RoadHorizontal", {0, 2}}, {"RoadHorizontal", {2, 2}}, {"RoadHorizontal", {4, 2}}},
       {{{0, 2}, {6.001f, 2}}},
       false,
       {{{0, 2}, {2, 2}, {4, 2}, {6, 2}}}},
      {"no bank pairs answers true", {}, {}, true, {}},
      {"start and finish on one spot", {}, {{{2, 1}, {2, 1}}}, true, {{{2, 1}}}},
      // Two ways reach (4, 1); the later discovery (through (2, 0)) overwrites the earlier one.
      {"the most recently found way is kept, not the shortest",
       {{"RoadDiagonalUp", {0, 1}}, {"RoadDiagonalDown", {0, 1}}, {"RoadDiagonalDown", {2, 2}},
        {"RoadDiagonalUp", {2, 0}}, {"RoadHorizontal", {4, 1}}},
       {{{0, 1}, {6, 1}}},
       true,
       {{{0, 1}, {2, 0}, {4, 1}, {6, 1}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::World w;
    BridgeController* stage = SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    for (const Piece& p : c.pieces) ASSERT_NE(Place(w, *stage, p.templ, p.start), nullptr);
    SetBanks(w, *stage, c.banks);

    BridgeController::RoadSearch search = stage->FindRoads();
    EXPECT_EQ(search.joined, c.joined);
    EXPECT_EQ(Show(search.paths), Show(c.paths));

    engine::LogCapture log;
    EXPECT_EQ(stage->CheckRoad(false, false), c.joined);
    EXPECT_EQ(log.Contains("Cant found path"), !c.joined);
  }
}

// The portal markers and the trails follow the answer; a trail runs the path at 8 units a second and
// goes 0.5 s after its last position.
class RoadCheckEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    stage = SpawnStage(w);
    ASSERT_NE(stage, nullptr);
    auto* uiObj = w.CreateObject("UI");
    ui = uiObj->AddComponent<Spanfolk::Gameplay::UI::UIManager>();
    ui->checkRoad = engine::Resources::Load("Effects/CheckRoadTrail");
    ASSERT_TRUE(ui->checkRoad);
    marker = w.CreateObject("PortalEnd")->AddComponent<engine::SpriteRenderer>();
    stage->portalPointsRenderer.emplace_back(marker);
    stage->spr_portalLock = "Lock";
    stage->spr_portalOpen = "Open";
  }
  std::vector<Spanfolk::Gameplay::CheckRoadTrail*> Trails() {
    return w.FindObjectsOfType<Spanfolk::Gameplay::CheckRoadTrail>();
  }

  engine::World w;
  BridgeController* stage = nullptr;
  Spanfolk::Gameplay::UI::UIManager* ui = nullptr;
  engine::SpriteRenderer* marker = nullptr;
};

TEST_F(RoadCheckEffects, TrailsOnlyWhereAskedAndPortalsFollowTheAnswer) {
  Place(w, *stage, "RoadHorizontal", {0, 0});
  Place(w, *stage, "RoadHorizontal", {4, 0});

  EXPECT_FALSE(stage->CheckRoad(true, false));  // no trails asked for an incomplete road
  EXPECT_EQ(marker->sprite, "Lock");
  EXPECT_TRUE(Trails().empty());

  EXPECT_FALSE(stage->CheckRoad(false, true));
  auto trails = Trails();
  ASSERT_EQ(trails.size(), 1u);
  EXPECT_EQ(trails[0]->destinations, (Path{{0, 0}, {2, 0}}));

  Place(w, *stage, "RoadHorizontal", {2, 0});
  EXPECT_TRUE(stage->CheckRoad(false, true));  // trails of a found road not asked for
  EXPECT_EQ(marker->sprite, "Open");
  EXPECT_EQ(Trails().size(), 1u);
  EXPECT_TRUE(stage->CheckRoad(true, false));
  EXPECT_EQ(Trails().size(), 2u);
}

// The stage tells the level through its events: the published controller's start button follows the
// answer; a second controller, which leaves, does not hear it.
TEST_F(RoadCheckEffects, PublishedControllerHearsTheAnswer) {
  auto* gc = w.CreateObject("GameplayController")->AddComponent<CountingController>();
  auto* second = w.CreateObject("Second")->AddComponent<CountingController>();
  Place(w, *stage, "RoadHorizontal", {0, 0});
  Place(w, *stage, "RoadHorizontal", {2, 0});
  EXPECT_FALSE(stage->CheckRoad(false, false));
  EXPECT_FALSE(gc->startButtonInteractable());
  Place(w, *stage, "RoadHorizontal", {4, 0});
  EXPECT_TRUE(stage->CheckRoad(false, false));
  EXPECT_TRUE(gc->startButtonInteractable());
  EXPECT_FALSE(second->startButtonInteractable());
}

TEST_F(RoadCheckEffects, TrailRunsThePathThenGoes) {
  Place(w, *stage, "RoadHorizontal", {0, 0});
  Place(w, *stage, "RoadHorizontal", {2, 0});
  Place(w, *stage, "RoadHorizontal", {4, 0});
  ASSERT_TRUE(stage->CheckRoad(true, false));
  auto trails = Trails();
  ASSERT_EQ(trails.size(), 1u);
  engine::Ref<Spanfolk::Gameplay::CheckRoadTrail> trail = trails[0];
  EXPECT_EQ(trail->transform().position(), glm::vec3(0, 0, 0));
  EXPECT_FALSE(trail->trailRenderer->enabled());  // invisible until it first moves

  trail->StartAction({{9, 9}, {10, 9}});  // a running trail ignores a second path
  EXPECT_EQ(trail->destinations.size(), 4u);

  Steps(w, 1);
  EXPECT_TRUE(trail->trailRenderer->enabled());
  EXPECT_NEAR(trail->transform().position().x, 8 * 0.02f, 1e-4);
  Steps(w, 37);  // 0.76 s: 6 units at 8 a second, with the snaps onto each position
  ASSERT_TRUE(trail);
  EXPECT_EQ(trail->transform().position(), glm::vec3(6, 0, 0));
  Steps(w, 2);
  EXPECT_FALSE(trail->canStart);
  Steps(w, 20);  // 0.4 s of the 0.5 s linger
  EXPECT_TRUE(trail);
  Steps(w, 10);
  EXPECT_FALSE(trail);
}

TEST_F(RoadCheckEffects, SinglePositionTrailWaitsThenGoesWithoutMoving) {
  SetBanks(w, *stage, {{{2, 1}, {2, 1}}});
  ASSERT_TRUE(stage->CheckRoad(true, false));
  auto trails = Trails();
  ASSERT_EQ(trails.size(), 1u);
  engine::Ref<Spanfolk::Gameplay::CheckRoadTrail> trail = trails[0];
  Steps(w, 20);
  ASSERT_TRUE(trail);
  EXPECT_EQ(trail->transform().position(), glm::vec3(2, 1, 0));
  EXPECT_FALSE(trail->trailRenderer->enabled());
  Steps(w, 10);
  EXPECT_FALSE(trail);
}
