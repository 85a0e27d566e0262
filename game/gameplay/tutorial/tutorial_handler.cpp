#include "game/gameplay/tutorial/tutorial_handler.h"

#include "engine/core/world.h"

namespace Spanfolk::Gameplay::TutorialHandler {
SPANFOLK_REGISTER_COMPONENT(TutorialHandler);
}
