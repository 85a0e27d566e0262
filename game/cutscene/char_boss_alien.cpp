/*
 * Registers the alien component; its behaviour is inline in the header.
 */
#include "game/cutscene/char_boss_alien.h"

namespace Spanfolk::Cutscene {

SPANFOLK_REGISTER_COMPONENT(CharBossAlien);

}  // namespace Spanfolk::Cutscene
