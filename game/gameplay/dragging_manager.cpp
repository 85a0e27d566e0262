#include "game/gameplay/dragging_manager.h"

#include "engine/core/world.h"

namespace Spanfolk::Gameplay {

void DraggingManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
}

SPANFOLK_REGISTER_COMPONENT(DraggingManager);

}  // namespace Spanfolk::Gameplay
