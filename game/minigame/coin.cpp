/*
 * Marks the coin as consumed, plays its sound and has its object destroyed.
 */
#include "game/minigame/coin.h"

#include "engine/core/world.h"
#include "game/gameplay/audio_manager.h"

namespace Spanfolk::MiniGame {

void Coin::Consume() {
  if (consumed_) return;
  // This flag, not the object's removal, makes a repeated call return early.
  consumed_ = true;
  if (Gameplay::AudioManager* audio = Gameplay::AudioManager::Instance.get())
    audio->PlaySound(Gameplay::SoundID::TREASURY_COLLIDER, 1);
  engine::Destroy(&gameObject());
}

SPANFOLK_REGISTER_COMPONENT(Coin);

}  // namespace Spanfolk::MiniGame
