/*
 * Registers GirlCharacter as a component; its behaviour is written inline in the class.
 */
#include "game/gameplay/character/girl_character.h"

namespace Spanfolk::Gameplay::Character {

SPANFOLK_REGISTER_COMPONENT(GirlCharacter);

}  // namespace Spanfolk::Gameplay::Character
