/*
 * Registers BossCharacter as a component; its behaviour is written inline in the class.
 */
#include "game/gameplay/character/boss_character.h"

namespace Spanfolk::Gameplay::Character {

SPANFOLK_REGISTER_COMPONENT(BossCharacter);

}  // namespace Spanfolk::Gameplay::Character
