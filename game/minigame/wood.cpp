/*
 * Breaks a plank once, with smoke, a sound and a count, then destroys its object.
 */
#include "game/minigame/wood.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/audio_manager.h"
#include "game/minigame/interact_manager.h"

namespace Spanfolk::MiniGame {

// Does not read isMetal, so the caller must decide whether the plank may break.
void Wood::BreakWood() {
  if (broken_) return;
  // Set before the effects, so a second call before the object is gone neither counts nor plays
  // twice.
  broken_ = true;
  ++brokenCount;
  InteractManager* interact = InteractManager::Instance.get();
  if (interact && interact->fxBreakSmoke)
    engine::Instantiate(*interact->fxBreakSmoke, transform().position(), glm::vec3(0));
  if (Gameplay::AudioManager* audio = Gameplay::AudioManager::Instance.get())
    audio->PlaySound(Gameplay::SoundID::WOOD_BREAK, 1);
  engine::Destroy(&gameObject());
}

SPANFOLK_REGISTER_COMPONENT(Wood);

}  // namespace Spanfolk::MiniGame
