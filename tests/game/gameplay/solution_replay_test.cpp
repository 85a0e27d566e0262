// The window's solution replay, driven the way the window loop drives it: one Tick before each
// real-time frame at the display's rate.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"
#include "engine/net/reachability.h"
#include "engine/render/camera.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/development/solution_replay.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::SolutionReplay;

struct Pace {
  int level;
  float frameSeconds;
  glm::ivec2 screen{720, 1280};  // the game's view in the window, in pixels
  bool offline = false;
};

// A case reads as what it plays, so a failing line says which level broke: "Level5At5fps_310x551_Offline".
std::string NameOf(const Pace& p) {
  return "Level" + std::to_string(p.level) + "At" + std::to_string(static_cast<int>(1 / p.frameSeconds + 0.5f)) + "fps_" +
         std::to_string(p.screen.x) + "x" + std::to_string(p.screen.y) + (p.offline ? "_Offline" : "");
}
void PrintTo(const Pace& p, std::ostream* os) { *os << NameOf(p); }

class SolutionReplayTest : public ::testing::TestWithParam<Pace> {
 protected:
  void TearDown() override {
    engine::Screen::ResetSize();
    engine::Reachability::Force(std::nullopt);
  }
  test_support::TempDataFolder data;
};

// At the display's rate, and on a machine so busy that it draws five frames a second (the camera's
// glide then spans many seconds and the replay must wait for it before aiming); in views as small as
// a window on an 800 x 600 screen and as large as a tall phone's; on a machine without a network.
TEST_P(SolutionReplayTest, PlacesEveryPieceAndCrossesEveryStage) {
  const int level = GetParam().level;
  const float frame = GetParam().frameSeconds;
  engine::Screen::SetSize(GetParam().screen.x, GetParam().screen.y);
  if (GetParam().offline) engine::Reachability::Force(false);
  std::string why;
  auto solution = LoadSolutionFile(
      (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
  ASSERT_TRUE(solution) << why;
  engine::World world(std::make_unique<engine::ManualClock>());
  Spanfolk::Home::GameManager::DataManager::SetCurrentLevel(level);
  Spanfolk::Home::GameManager::DataManager::SetNextLevelToLoad(Spanfolk::Home::GameManager::LevelMode::BRIDGE_BUILDING);
  ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
  SolutionReplay replay(world, *solution);
  for (float t = 0; t < 240 && !replay.done(); t += frame) {
    replay.Tick();
    world.Step(frame);
  }
  EXPECT_EQ(replay.outcome(), "every stage crossed");
  world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplayTest,
                         ::testing::Values(Pace{1, 1 / 60.0f}, Pace{2, 1 / 60.0f}, Pace{3, 1 / 60.0f}, Pace{4, 1 / 60.0f},
                                           Pace{5, 1 / 60.0f}, Pace{5, 0.2f}, Pace{1, 1 / 60.0f, {310, 551}},
                                           Pace{3, 1 / 60.0f, {310, 551}}, Pace{2, 1 / 60.0f, {180, 320}},
                                           Pace{3, 1 / 60.0f, {1080, 2400}}, Pace{1, 1 / 60.0f, {720, 1280}, true}),
                         [](const ::testing::TestParamInfo<Pace>& info) { return NameOf(info.param); });

// Start pressed with nothing built is refused on that press and the replay says why; the player then
// gets the network answer back as it was.
TEST(SolutionReplayStart, AStageLeftEmptyIsRefusedAtThePress) {
  test_support::TempDataFolder data;
  engine::World world(std::make_unique<engine::ManualClock>());
  Spanfolk::Home::GameManager::DataManager::SetCurrentLevel(1);
  Spanfolk::Home::GameManager::DataManager::SetNextLevelToLoad(Spanfolk::Home::GameManager::LevelMode::BRIDGE_BUILDING);
  ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
  engine::Reachability::Force(false);
  SolutionReplay replay(world, Spanfolk::Gameplay::Development::Solution{});
  for (float t = 0; t < 60 && !replay.done(); t += 1 / 60.0f) {
    replay.Tick();
    world.Step(1 / 60.0f);
  }
  EXPECT_EQ(replay.outcome(), "stage 0: start was refused (no road joins the banks)");
  EXPECT_FALSE(engine::Reachability::IsReachable());
  engine::Reachability::Force(std::nullopt);
  world.Quit();
}

}  // namespace

namespace {

// A player driven step by step (the benchmark, the screenshot tests) leaves no handler behind that
// would count snaps into a player that is gone.
TEST(HeadlessPlayerSteps, APlayerThatBeganButNeverPlayedUnsubscribesWhenItGoes) {
  test_support::TempDataFolder data;
  engine::World world(std::make_unique<engine::ManualClock>());
  auto& snaps = Spanfolk::Gameplay::DraggingManager::OnSuccessSnap;
  size_t withPlayer = 0;
  {
    Spanfolk::Gameplay::Development::HeadlessPlayer player(world);
    std::string error;
    ASSERT_TRUE(player.Begin(1, error)) << error;
    withPlayer = snaps.size();
  }
  EXPECT_EQ(snaps.size(), withPlayer - 1);  // the scene's own subscribers stay
  world.Quit();
}

}  // namespace

namespace {

// What the first stage's start press reports, by what is built: nothing joins the banks (refused), or a
// bridge that comes apart in its first live step (two balloons on one joint lift it off at once, a
// weight alone drops it), which was started and lost, not refused.
struct FirstPress {
  const char* name;
  int level;
  const char* pieces;
  const char* outcome;
};

void PrintTo(const FirstPress& p, std::ostream* os) { *os << p.name; }

class HeadlessStartTest : public ::testing::TestWithParam<FirstPress> {};

TEST_P(HeadlessStartTest, ReportsTheFirstStageAsItWent) {
  test_support::TempDataFolder data;
  std::string why;
  auto solution = Spanfolk::Gameplay::Development::ParseSolution(
      std::string(R"({"stages": [{"pieces": )") + GetParam().pieces + "}]}", &why);
  ASSERT_TRUE(solution) << why;
  engine::World world(std::make_unique<engine::ManualClock>());
  Spanfolk::Gameplay::Development::PlayResult result;
  {
    Spanfolk::Gameplay::Development::HeadlessPlayer player(world);
    result = player.Play(GetParam().level, *solution);
  }
  ASSERT_TRUE(result.error.empty()) << result.error;
  ASSERT_EQ(result.stages.size(), 1u);
  EXPECT_EQ(result.stages[0].outcome, GetParam().outcome);
  EXPECT_FALSE(result.won);
  world.Quit();
}

INSTANTIATE_TEST_SUITE_P(
    Builds, HeadlessStartTest,
    ::testing::Values(
        FirstPress{"NothingBuilt", 16, "[]", "no_road"},
        FirstPress{"TwoBalloonsOnOneJoint", 16,
                   R"([{"kind": "ROAD_HORIZONTAL", "start": [0, 1]}, {"kind": "ROAD_HORIZONTAL", "start": [2, 1]},
                       {"kind": "ROAD_HORIZONTAL", "start": [4, 1]}, {"kind": "BALLOON", "start": [2, 1]},
                       {"kind": "BALLOON", "start": [2, 1]}])",
                   "broken"},
        FirstPress{"AWeightAlone", 19,
                   R"([{"kind": "ROAD_HORIZONTAL", "start": [0, 1]}, {"kind": "ROAD_HORIZONTAL", "start": [2, 1]},
                       {"kind": "ROAD_HORIZONTAL", "start": [4, 1]}, {"kind": "WEIGHT", "start": [2, 1]},
                       {"kind": "BALLOON", "start": [4, 1]}])",
                   "broken"}),
    [](const ::testing::TestParamInfo<FirstPress>& info) { return std::string(info.param.name); });

}  // namespace
