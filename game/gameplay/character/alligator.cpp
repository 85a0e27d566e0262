#include "game/gameplay/character/alligator.h"


namespace Spanfolk::Gameplay::Character {
SPANFOLK_REGISTER_COMPONENT(Alligator);
}
