/*
 * Publishes the character as the shared Instance, through which win code reaches it, and plays
 * animations on its skeleton. PlayHappy picks a name and hands it to SetAnimation.
 */
#include "game/minigame/character_main.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/audio_manager.h"
#include "game/services/singleton.h"

namespace Spanfolk::MiniGame {

void CharacterMain::Awake() {
  Publish(*this, Instance);
  if (!anim) anim = gameObject().GetComponentInChildren<engine::SkeletonAnimation>(true);
}

void CharacterMain::PlayHappy() {
  if (happyWin.empty()) {
    engine::LogError("Mini-game character: no celebration animations (happyWin) configured");
  } else {
    // Counts on an exclusive upper bound: three names must give an index from 0 to 2.
    const int index = engine::Random::Range(0, static_cast<int>(happyWin.size()));
    SetAnimation(happyWin[static_cast<size_t>(index)], true, 1);
  }
  // Outside the branch above, so the sound plays even when no animation is configured.
  if (Gameplay::AudioManager* audio = Gameplay::AudioManager::Instance.get())
    audio->PlayCharacterSound(Gameplay::SoundID::PASS_BRIDGE_CELEBRATE);
}

void CharacterMain::SetAnimation(const std::string& animationName, bool loop, float timeScale) {
  if (animationName == currentAnimation) return;
  if (!anim) {
    engine::LogError("Mini-game character: no skeleton to play \"" + animationName + "\"");
    return;
  }
  if (engine::TrackEntryPtr entry = anim->state().SetAnimation(0, animationName, loop)) entry->SetTimeScale(timeScale);
  // Not reached without a skeleton, so the same name can be tried again later.
  currentAnimation = animationName;
}

SPANFOLK_REGISTER_COMPONENT(CharacterMain);

}  // namespace Spanfolk::MiniGame
