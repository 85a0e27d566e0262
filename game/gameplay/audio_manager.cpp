#include "game/gameplay/audio_manager.h"

#include "engine/core/world.h"

namespace Spanfolk::Gameplay {

void AudioManager::Awake() {
  if (Instance && Instance.get() != this) {
    engine::Destroy(&gameObject());
    return;
  }
  Instance = this;
}

SPANFOLK_REGISTER_COMPONENT(AudioManager);

}  // namespace Spanfolk::Gameplay
