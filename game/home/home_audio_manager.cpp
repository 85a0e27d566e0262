/*
 * Starts one looping clip when the home screen opens, then matches its volume to the stored music
 * switch whenever SoundChange is raised. bgCount is static, so it outlives the component and moves
 * the next visit on to the next clip.
 */
#include "game/home/home_audio_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"
#include "game/home/gameplay_setting_ui.h"
#include "game/publish.h"

namespace Spanfolk::Home::HomeUI {

using GameManager::DataManager;

void AudioManager::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
  if (!mainAudio) mainAudio = GetComponent<engine::AudioSource>();
}

void AudioManager::OnEnable() {
  GameplaySettingUI::SoundChange.Subscribe(this, [this] { ApplyMusicSwitch(); });
}

void AudioManager::OnDisable() { GameplaySettingUI::SoundChange.Unsubscribe(this); }

void AudioManager::Start() {
  // An instance other than the published one must neither play nor advance bgCount.
  if (Instance.get() != this) return;
  if (!mainAudio || clip_bgs.empty()) {
    engine::LogWarning("Home music: no music source or no clips; the home screen stays silent");
    return;
  }
  // With three clips, counts 0, 1, 2, 3 play clips 0, 1, 2, 0. The empty check above keeps the
  // modulo from dividing by zero.
  mainAudio->clip = clip_bgs[static_cast<size_t>(bgCount) % clip_bgs.size()];
  mainAudio->loop = true;
  mainAudio->volume = static_cast<float>(DataManager::MusicStatus());
  mainAudio->Play();
  ++bgCount;
}

void AudioManager::ApplyMusicSwitch() {
  if (!mainAudio) return;
  const float volume = static_cast<float>(DataManager::MusicStatus());
  if (volume == mainAudio->volume) return;
  mainAudio->volume = volume;
  // The source takes a new volume when played again; only a change of the music switch restarts it.
  if (mainAudio->isPlaying()) mainAudio->Play();
}

SPANFOLK_REGISTER_COMPONENT(AudioManager);

}  // namespace Spanfolk::Home::HomeUI
