/*
 * Plays a burst of splash sounds when a collider on the character layer enters the trigger. The
 * hasPlayed flag then keeps the trigger silent until the character's Restart event clears it; that
 * event is subscribed from OnEnable to OnDisable.
 */
#include "game/gameplay/water_collision.h"

#include "engine/physics/collider_2d.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/character/character_controller.h"
#include "game/ultils/action_helper.h"
#include "game/game_layers.h"

namespace {
void PlaySplash() {
  // Looked up at every play, since the delayed ones run later; without an audio manager the splash
  // is skipped.
  if (auto* audio = Spanfolk::Gameplay::AudioManager::Instance.get())
    audio->PlaySound(Spanfolk::Gameplay::SoundID::WATER_SPLASH, 1);
}
}  // namespace

void WaterCollision::OnEnable() {
  Spanfolk::Gameplay::Character::CharacterController::Restart.Subscribe(this, [this] { Restart(); });
}

void WaterCollision::OnDisable() { Spanfolk::Gameplay::Character::CharacterController::Restart.Unsubscribe(this); }

void WaterCollision::OnTriggerEnter2D(engine::Collider2D& other) {
  if (other.gameObject().layer() != Spanfolk::GameLayers::kCharacter || hasPlayed) return;
  Splash();
  hasPlayed = true;
}

void WaterCollision::Splash() {
  for (int i = 1; i <= 3; ++i) {
    PlaySplash();
    StartSequence(Spanfolk::Ultils::ActionHelper::StartAction(PlaySplash, static_cast<float>(i) * kSplashGap));
  }
}

SPANFOLK_REGISTER_COMPONENT(WaterCollision);
