/*
 * Registers LevelMap with the engine; its behaviour needs no out-of-line code.
 */
#include "game/gameplay/level_map.h"

#include "game/gameplay/bridge_controller.h"

namespace Spanfolk::Gameplay {

SPANFOLK_REGISTER_COMPONENT(LevelMap);

}  // namespace Spanfolk::Gameplay
