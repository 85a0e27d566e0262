/*
 * Computes the level road from the level number, the next play mode and the level count, and keeps
 * no state. GroupSize and PositionInGroup place a level in its group, IsStop marks the slots with
 * a mini-game, and Icons combines the three into the list that LevelFrameDisplay draws.
 */
#include "game/home/home_road.h"

#include <algorithm>

#include "game/home/level_mode.h"

namespace Spanfolk::Home::HomeUI {

int HomeRoad::GroupSize(int level) { return level <= 10 ? 5 : 9; }

int HomeRoad::PositionInGroup(int level) {
  if (level <= 10) {
    const int p = level % 5;
    return p <= 0 ? p + 5 : p;
  }
  // Groups of nine start at 11, 20, 29: level 19 gives 18 % 9 = 0, so slot 9, and level 20 gives
  // slot 1.
  const int p = (level - 1) % 9;
  return p == 0 ? 9 : p;
}

bool HomeRoad::IsStop(int position, int groupSize) {
  return position == 3 || (groupSize == 9 && position == 6);
}

bool HomeRoad::MinigameFollows(int level) { return IsStop(PositionInGroup(level), GroupSize(level)); }

int HomeRoad::MinigameNumber(int level) {
  if (level <= 10) return level % 10 == 8 ? 2 : 1;
  const int r = (level - 1) % 9;
  // Remainders 3 and 6 are the two stops of a nine-group: level 13 gives 2 * 1 + 1 = 3, level 16
  // gives 4, level 22 gives 5.
  if (r == 3) return 2 * (level / 9) + 1;
  if (r == 6) return 2 * (level / 9) + 2;
  return 1;
}

std::string HomeRoad::Label(int level, const std::string& nextLevelToLoad) {
  if (nextLevelToLoad == GameManager::LevelMode::MINIGAME) return "Minigame " + std::to_string(MinigameNumber(level));
  return "LEVEL " + std::to_string(level);
}

// At level 12 of 15, p is 2 and the group starts at 11, so 15 - 10 = 5 of its 9 slots are shown
// and the stop after slot 6 drops out.
std::vector<RoadIcon> HomeRoad::Icons(int level, const std::string& nextLevelToLoad, int totalLevel) {
  const int n = GroupSize(level);
  const int p = PositionInGroup(level);
  const bool minigameNext = nextLevelToLoad == GameManager::LevelMode::MINIGAME;
  // Slot i shows level (level - p + i); levels past the last one get no slot, nor do their stops.
  const int shown = totalLevel > 0 ? std::clamp(totalLevel - (level - p), 0, n) : n;
  std::vector<RoadIcon> icons;
  for (int i = 1; i <= shown; ++i) {
    const bool stop = IsStop(i, n);
    RoadIcon levelIcon{std::to_string(i), false, RoadIconSprite::Locked};
    RoadIcon stopIcon{std::to_string(i) + " Minigame", true, RoadIconSprite::Locked};
    if (i < p) {
      levelIcon.sprite = stopIcon.sprite = RoadIconSprite::Done;
    } else if (i == p) {
      // Level and stop share slot p, so the mode decides which is current; while the level is
      // still to be played, its stop stays locked.
      if (stop && minigameNext) {
        levelIcon.sprite = RoadIconSprite::Done;
        stopIcon.sprite = RoadIconSprite::Current;
      } else {
        levelIcon.sprite = RoadIconSprite::Current;
      }
    }
    icons.push_back(levelIcon);
    if (stop) icons.push_back(stopIcon);
  }
  return icons;
}

// Levels 1, 4 and 5 give 0, 3 and 0; the added 4 keeps the index within 0..3 for negative levels
// too.
int HomeRoad::BackgroundIndex(int level) { return ((level + 3) % 4 + 4) % 4; }

}  // namespace Spanfolk::Home::HomeUI
