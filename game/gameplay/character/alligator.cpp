#include "game/gameplay/character/alligator.h"

#include "engine/core/world.h"

namespace Spanfolk::Gameplay::Character {
SPANFOLK_REGISTER_COMPONENT(Alligator);
}
