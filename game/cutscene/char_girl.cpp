/*
 * Registers the girl component; its behaviour is inline in the header.
 */
#include "game/cutscene/char_girl.h"

namespace Spanfolk::Cutscene {

SPANFOLK_REGISTER_COMPONENT(CharGirl);

}  // namespace Spanfolk::Cutscene
