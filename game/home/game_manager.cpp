/*
 * Marks its object to outlive scene loads and sets the target frame rate, both only after
 * PublishOrLeave returns true.
 */
#include "game/home/game_manager.h"
#include "game/publish.h"

#include "engine/core/world.h"
#include "engine/platform/application.h"

namespace Spanfolk::Home::GameManager {

void GameManager::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  engine::DontDestroyOnLoad(&gameObject());
  engine::Application::SetTargetFrameRate(kTargetFrameRate);
}

SPANFOLK_REGISTER_COMPONENT(GameManager);

}  // namespace Spanfolk::Home::GameManager
