#pragma once
// The level road of the home screen as plain values: the group of levels the player stands in, the
// mini-game stops, the icon each road slot shows, the label and the background colour slots. The
// home screen's LevelFrameDisplay turns these into widgets.
#include <string>
#include <vector>

namespace Spanfolk::Home::HomeUI {

enum class RoadIconSprite { Current, Done, Locked };

struct RoadIcon {
  std::string name;       // "3" for a level slot, "3 Minigame" for the stop after it
  bool minigame = false;
  RoadIconSprite sprite = RoadIconSprite::Locked;
};

struct HomeRoad {
  // Levels 1–5 and 6–10 form groups of five, then groups of nine from 11 on.
  static int GroupSize(int level);
  // The level's slot in its group, from 1 to the group size.
  static int PositionInGroup(int level);
  // Stops follow slot 3 of a five-group and slots 3 and 6 of a nine-group.
  static bool IsStop(int position, int groupSize);
  // Whether a mini-game follows `level`: its slot is a stop.
  static bool MinigameFollows(int level);
  // The number of the mini-game that follows `level` (1 where none does).
  static int MinigameNumber(int level);
  // "LEVEL 7", or "Minigame 2" when the next play is the mini-game.
  static std::string Label(int level, const std::string& nextLevelToLoad);
  // Every slot of the level's group in creation order, stops right after their level. The group of the
  // last level ends with it: no slot for a level past `totalLevel` (0 or less: no last level known).
  static std::vector<RoadIcon> Icons(int level, const std::string& nextLevelToLoad, int totalLevel);
  // Entry of the four-colour list for this level's background; the next background takes the one after.
  static int BackgroundIndex(int level);
};

}  // namespace Spanfolk::Home::HomeUI
