#include "game/gameplay/tutorial/tutorial_handler.h"


namespace Spanfolk::Gameplay::TutorialHandler {
SPANFOLK_REGISTER_COMPONENT(TutorialHandler);
}
