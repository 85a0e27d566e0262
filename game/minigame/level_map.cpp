/*
 * Registers LevelMap as a component so that templates can carry it.
 */
#include "game/minigame/level_map.h"

namespace Spanfolk::MiniGame {

SPANFOLK_REGISTER_COMPONENT(LevelMap);

}  // namespace Spanfolk::MiniGame
