// The sky base a level shows: the scene's own until an arc that changes scenery begins, then the
// arc's, and a wrong entry is named once and skipped.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/back_ground.h"
#include "game/gameplay/development/headless_player.h"
#include "test_support.h"

namespace {

using Spanfolk::Gameplay::ArcSky;
using Spanfolk::Gameplay::BackGround;

TEST(BackGroundArcSky, EachLevelTakesTheLatestArcThatHasBegun) {
  // Given out of order on purpose: the highest first level at or below the level wins.
  const std::vector<ArcSky> skies = {{31, "Sprites/Arc4"}, {21, "Sprites/Arc3"}};
  const struct {
    int level;
    const char* sky;
  } cases[] = {{1, ""}, {20, ""}, {21, "Sprites/Arc3"}, {30, "Sprites/Arc3"}, {31, "Sprites/Arc4"}, {40, "Sprites/Arc4"},
               {0, ""}, {-5, ""}};
  for (const auto& c : cases) EXPECT_EQ(BackGround::ArcSkyFor(skies, c.level), c.sky) << "level " << c.level;
  EXPECT_EQ(BackGround::ArcSkyFor({}, 31), "");
}

TEST(BackGroundArcSky, AnEntryWithoutSpriteOrWithoutAFirstLevelIsRefusedOnceEach) {
  engine::LogCapture log;
  const std::vector<ArcSky> skies = {{0, "Sprites/Early"}, {25, ""}, {-3, "Sprites/Negative"}, {10, "Sprites/Good"}};
  EXPECT_EQ(BackGround::ArcSkyFor(skies, 30), "Sprites/Good");
  EXPECT_EQ(log.Count("an arc sky needs a sprite"), 3u) << log.Joined();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "(25, \"\")")) << log.Joined();
}

// The shipped gameplay scene: the pale sky up to level 30, the fourth arc's from level 31 on.
TEST(BackGroundArcSky, TheGameplaySceneShowsTheFourthArcSkyFromLevelThirtyOne) {
  test_support::TempDataFolder data;
  const struct {
    int level;
    const char* sky;
  } cases[] = {{1, "Sprites/Background"}, {10, "Sprites/Background"}, {31, "Sprites/Arc4Background"},
               {40, "Sprites/Arc4Background"}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    engine::World world(std::make_unique<engine::ManualClock>());
    Spanfolk::Gameplay::Development::HeadlessPlayer player(world);
    std::string error;
    ASSERT_TRUE(player.Begin(c.level, error)) << error;
    player.Frame();
    auto* bg = world.FindObjectOfType<BackGround>();
    ASSERT_TRUE(bg);
    ASSERT_TRUE(bg->arcSkyRenderer);
    EXPECT_EQ(bg->arcSkyRenderer->sprite, c.sky);
    world.Quit();
  }
}

}  // namespace
