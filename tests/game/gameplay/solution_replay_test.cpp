// The window's solution replay, driven the way the window loop drives it: one Tick before each
// real-time frame at the display's rate.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"
#include "game/gameplay/development/headless_player.h"
#include "game/gameplay/development/solution_replay.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::Development::LoadSolutionFile;
using Spanfolk::Gameplay::Development::SolutionReplay;

class SolutionReplayTest : public ::testing::TestWithParam<int> {
 protected:
  test_support::TempDataFolder data;
};

TEST_P(SolutionReplayTest, PlacesEveryPieceAndCrossesEveryStageAtSixtyFramesASecond) {
  const int level = GetParam();
  std::string why;
  auto solution = LoadSolutionFile(
      (engine::AssetStore::Root() / "Solutions" / ("Level" + std::to_string(level) + ".json")).string(), &why);
  ASSERT_TRUE(solution) << why;
  engine::World world(std::make_unique<engine::ManualClock>());
  Spanfolk::Home::GameManager::DataManager::SetCurrentLevel(level);
  Spanfolk::Home::GameManager::DataManager::SetNextLevelToLoad(Spanfolk::Home::GameManager::LevelMode::BRIDGE_BUILDING);
  ASSERT_TRUE(world.scenes().LoadSceneNow("GameplayScene"));
  SolutionReplay replay(world, *solution);
  for (int frame = 0; frame < 60 * 120 && !replay.done(); ++frame) {
    replay.Tick();
    world.Step(1.0f / 60.0f);
  }
  EXPECT_EQ(replay.outcome(), "every stage crossed");
  world.Quit();
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplayTest, ::testing::Values(1, 2, 3, 4, 5));

}  // namespace
