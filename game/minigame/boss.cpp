/*
 * Turns the first collision with a stone into a won level. The collision handler looks for a Stone
 * and lets it react, then Win does the immediate work in one go and leaves the celebration and the
 * end card to a sequence. isWin is set first in Win and tested on each collision, so the level
 * advances once.
 */
#include "game/minigame/boss.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider_2d.h"
#include "engine/physics/collider_2d.h"
#include "engine/physics/physics_types.h"
#include "game/gameplay/audio_manager.h"
#include "game/gameplay/ui/endcard_manager.h"
#include "game/gameplay/vibration_manager.h"
#include "game/home/data_manager.h"
#include "game/home/level_mode.h"
#include "game/minigame/character_main.h"
#include "game/minigame/interact_manager.h"
#include "game/minigame/stone.h"

namespace Spanfolk::MiniGame {

using Home::GameManager::DataManager;
using Home::GameManager::LevelMode;

void Boss::OnCollisionEnter2D(const engine::Collision2D& collision) {
  if (isWin) return;
  Stone* stone = collision.gameObject().GetComponent<Stone>();
  // The Stone may sit on the collider's own object instead of the one the collision reports, so
  // both are searched.
  if (!stone && collision.collider()) stone = collision.collider()->gameObject().GetComponent<Stone>();
  if (!stone) return;
  stone->Hit();
  Win();
}

void Boss::SetAnimation(const std::string& animationName, bool loop, float timeScale) {
  if (animationName == currentAnimation) return;
  if (!anim) {
    engine::LogError("Mini-game boss: no skeleton to play \"" + animationName + "\"");
    return;
  }
  if (engine::TrackEntryPtr entry = anim->state().SetAnimation(0, animationName, loop)) entry->SetTimeScale(timeScale);
  // Reached only with a skeleton present, so a request that failed for lack of one can be repeated
  // with the same name.
  currentAnimation = animationName;
}

void Boss::Win() {
  isWin = true;
  VibrationManager::PlaySuccessPassBridge();
  SetAnimation(die, false, 1);
  if (Gameplay::AudioManager* audio = Gameplay::AudioManager::Instance.get())
    audio->PlaySound(Gameplay::SoundID::BOSS_SCREAM, 1);
  if (auto* box = GetComponent<engine::BoxCollider2D>()) box->SetEnabled(false);
  if (InteractManager* interact = InteractManager::Instance.get()) interact->isWin = true;
  // Progress is set before the celebration's wait, so it does not depend on the sequence reaching
  // its end.
  DataManager::SetCurrentLevel(DataManager::CurrentLevel() + 1);
  DataManager::SetNextLevelToLoad(LevelMode::BRIDGE_BUILDING);
  StartSequence(Celebrate());
}

engine::Sequence Boss::Celebrate() {
  if (CharacterMain* character = CharacterMain::Instance.get()) character->PlayHappy();
  co_await engine::Wait(kEndcardDelay);
  if (Gameplay::UI::EndcardManager* card = Gameplay::UI::EndcardManager::Instance.get()) card->ShowEndcard();
}

SPANFOLK_REGISTER_COMPONENT(Boss);

}  // namespace Spanfolk::MiniGame
