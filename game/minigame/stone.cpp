/*
 * Registers Stone as a component so that scene objects can carry it.
 */
#include "game/minigame/stone.h"

namespace Spanfolk::MiniGame {

SPANFOLK_REGISTER_COMPONENT(Stone);

}  // namespace Spanfolk::MiniGame
