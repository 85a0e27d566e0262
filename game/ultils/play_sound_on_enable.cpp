/*
 * On every enable, sets the volume of the object's audio source from the current sound setting and
 * plays it.
 */
#include "game/ultils/play_sound_on_enable.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/home/data_manager.h"

namespace Spanfolk::Ultils {

void PlaySoundOnEnable::OnEnable() {
  auto* source = GetComponent<engine::AudioSource>();
  if (!source) {
    // Objects can be enabled many times, so a missing source is reported once per component.
    if (!noSourceLogged_)
      engine::LogError("PlaySoundOnEnable on \"" + gameObject().name() + "\": no AudioSource; silent");
    noSourceLogged_ = true;
    return;
  }
  // Clamped before the setting applies: a volume of 1.5 counts as 1, and a setting of 0 gives
  // silence.
  source->volume = std::clamp(volume, 0.0f, 1.0f) *
                   static_cast<float>(Spanfolk::Home::GameManager::DataManager::SoundStatus());
  source->Play();
}

SPANFOLK_REGISTER_COMPONENT(PlaySoundOnEnable);

}  // namespace Spanfolk::Ultils
