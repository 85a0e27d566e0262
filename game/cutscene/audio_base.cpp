/*
 * Prepares and starts a story's music source, creating a child object for it when the field is
 * empty.
 */
#include "game/cutscene/audio_base.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/home/data_manager.h"

namespace Spanfolk::Cutscene {

void AudioBase::Start() {
  if (!audio_bgSound) {
    engine::SceneObject* child = world().CreateObject("audio_bg", &transform());
    audio_bgSound = child->AddComponent<engine::AudioSource>();
  }
  engine::AudioSource& source = *audio_bgSound;
  // Stopped before the setup, so a preset source is silent even when the missing clip causes an
  // early return.
  source.Stop();
  // Read once; later changes to the setting are not followed here.
  source.volume = static_cast<float>(Home::GameManager::DataManager::MusicStatus());
  source.clip = bgMusic;
  if (bgMusic.empty()) {
    engine::LogError("Story music on '" + name() + "' has no clip; the story plays silent");
    return;
  }
  source.Play();
}

SPANFOLK_REGISTER_COMPONENT(AudioBase);
SPANFOLK_REGISTER_COMPONENT(AudioStory1);
SPANFOLK_REGISTER_COMPONENT(AudioStory2);

}  // namespace Spanfolk::Cutscene
