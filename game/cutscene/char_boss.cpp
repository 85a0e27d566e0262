/*
 * Registers the boss component; its behaviour is inline in the header.
 */
#include "game/cutscene/char_boss.h"

namespace Spanfolk::Cutscene {

SPANFOLK_REGISTER_COMPONENT(CharBoss);

}  // namespace Spanfolk::Cutscene
