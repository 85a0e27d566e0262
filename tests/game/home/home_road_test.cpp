/*
 * Checks the road of icons the home screen shows for the player's place in the game: the label,
 * the icons, their names, the mini-game numbering and the background cycle. HomeRoad is called
 * with a level, a mode and a level count, so no world or scene is needed. Road folds the icons
 * into a short string, which lets the tables spell out whole groups of levels and compare them in
 * one go.
 */
#include "game/home/home_road.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/home/level_mode.h"

namespace {

using Spanfolk::Home::GameManager::LevelMode;
using Spanfolk::Home::HomeUI::HomeRoad;
using Spanfolk::Home::HomeUI::RoadIcon;
using Spanfolk::Home::HomeUI::RoadIconSprite;

// One letter per slot in creation order: D done, C current, L locked; stops in lower case.
std::string Road(int level, const std::string& mode, int total = 40) {
  std::string out;
  for (const RoadIcon& icon : HomeRoad::Icons(level, mode, total)) {
    char c = icon.sprite == RoadIconSprite::Done ? 'D' : icon.sprite == RoadIconSprite::Current ? 'C' : 'L';
    // Adding 'a' - 'A' lowers the letter, so a current stop turns from 'C' into 'c'.
    out += icon.minigame ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return out;
}

struct RoadCase {
  int level;
  std::string mode;
  const char* label;
  const char* road;
};

TEST(HomeRoadTest, LabelAndIconsPerLevelAndMode) {
  // In mini-game mode the stored level counts as done and the stop after it is the current slot:
  // level 3 gives "DDDc", while the same level in bridge mode gives "DDCl".
  const RoadCase cases[] = {
      {1, LevelMode::BRIDGE_BUILDING, "LEVEL 1", "CLLlLL"},
      {3, LevelMode::MINIGAME, "Minigame 1", "DDDcLL"},
      {3, LevelMode::BRIDGE_BUILDING, "LEVEL 3", "DDClLL"},
      {8, LevelMode::MINIGAME, "Minigame 2", "DDDcLL"},
      {10, LevelMode::BRIDGE_BUILDING, "LEVEL 10", "DDDdDC"},
      {11, LevelMode::BRIDGE_BUILDING, "LEVEL 11", "CLLlLLLlLLL"},
      {13, LevelMode::MINIGAME, "Minigame 3", "DDDcLLLlLLL"},
      {16, LevelMode::MINIGAME, "Minigame 4", "DDDdDDDcLLL"},
      {19, LevelMode::BRIDGE_BUILDING, "LEVEL 19", "DDDdDDDdDDC"},
      {20, LevelMode::BRIDGE_BUILDING, "LEVEL 20", "CLLlLLLlLLL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.mode);
    EXPECT_EQ(HomeRoad::Label(c.level, c.mode), c.label);
    EXPECT_EQ(Road(c.level, c.mode), c.road);
  }
}

// The last group ends with the last level (and the stop after it, if it has one); nothing is cut when
// the count of levels is not known.
TEST(HomeRoadTest, TheLastGroupEndsWithTheLastLevel) {
  struct Case {
    int level;
    std::string mode;
    int total;
    const char* road;
  };
  // With 15 levels, level 17 falls in the group that starts at 11, which is cut after 15: 11, 12,
  // 13, the stop, 14 and 15, all done. A total of 0 leaves that cut out.
  const Case cases[] = {
      {38, LevelMode::BRIDGE_BUILDING, 40, "CLLl"},
      {40, LevelMode::BRIDGE_BUILDING, 40, "DDCl"},
      {40, LevelMode::MINIGAME, 40, "DDDc"},
      {41, LevelMode::BRIDGE_BUILDING, 40, "DDDd"},
      {37, LevelMode::BRIDGE_BUILDING, 40, "DDDdDDDdDDC"},
      {20, LevelMode::BRIDGE_BUILDING, 20, "C"},
      {19, LevelMode::BRIDGE_BUILDING, 20, "DDDdDDDdDDC"},
      {17, LevelMode::BRIDGE_BUILDING, 15, "DDDdDD"},
      {40, LevelMode::BRIDGE_BUILDING, 0, "DDClLLLlLLL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " " + c.mode + " of " + std::to_string(c.total));
    EXPECT_EQ(Road(c.level, c.mode, c.total), c.road);
  }
}

// Over forty levels the road has nine stops, one after each level a mini-game follows.
TEST(HomeRoadTest, FortyLevelsMakeNineStops) {
  int stops = 0, levels = 0;
  // Each step jumps to the first level of the next group, 1, 6, 11, 20, 29 and 38, so no level is
  // counted twice.
  for (int first = 1; first <= 40; first += HomeRoad::GroupSize(first)) {
    for (const RoadIcon& icon : HomeRoad::Icons(first, LevelMode::BRIDGE_BUILDING, 40)) (icon.minigame ? stops : levels) += 1;
  }
  EXPECT_EQ(levels, 40);
  EXPECT_EQ(stops, 9);
  EXPECT_EQ(HomeRoad::MinigameNumber(40), 9);
}

TEST(HomeRoadTest, IconsAreNamedBySlotWithStopsRightAfterTheirLevel) {
  std::vector<std::string> names;
  // Slot names count within the group, not by level: 12 lies in the group from 11 to 19, so slot
  // "3" is level 13 and its stop is "3 Minigame".
  for (const auto& icon : HomeRoad::Icons(12, LevelMode::BRIDGE_BUILDING, 40)) names.push_back(icon.name);
  EXPECT_EQ(names, (std::vector<std::string>{"1", "2", "3", "3 Minigame", "4", "5", "6", "6 Minigame", "7", "8", "9"}));
}

TEST(HomeRoadTest, MinigameNumbersFollowTheStops) {
  const int after[] = {3, 8, 13, 16, 22, 25, 31, 34};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(HomeRoad::MinigameNumber(after[i]), i + 1) << after[i];
}

TEST(HomeRoadTest, AMinigameFollowsExactlyTheLevelsBeforeAStop) {
  const std::vector<int> after = {3, 8, 13, 16, 22, 25, 31, 34, 40};
  for (int level = 1; level <= 40; ++level) {
    const bool stop = std::find(after.begin(), after.end(), level) != after.end();
    EXPECT_EQ(HomeRoad::MinigameFollows(level), stop) << "level " << level;
  }
}

TEST(HomeRoadTest, BackgroundSlotsCycleFromWhiteAtLevelOne) {
  // Four slots repeat, so level 5 is back at 0.
  const int expected[] = {0, 1, 2, 3, 0, 1};
  for (int level = 1; level <= 6; ++level) EXPECT_EQ(HomeRoad::BackgroundIndex(level), expected[level - 1]);
}

}  // namespace
