/*
 * Registers CharacterMain as a component; its behaviour is inline in the header.
 */
#include "game/cutscene/character_main.h"

namespace Spanfolk::Cutscene {

SPANFOLK_REGISTER_COMPONENT(CharacterMain);

}  // namespace Spanfolk::Cutscene
