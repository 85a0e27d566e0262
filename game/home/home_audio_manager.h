#pragma once
// The home screen's music: each visit in a run plays the next clip of the list, looping, at the music
// switch's volume, and follows the switch while the screen stays open.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Home::HomeUI {

class AudioManager : public engine::Behaviour {
 public:
  static inline engine::Ref<AudioManager> Instance;
  // Visits to the home screen in this run; never reset while the app runs.
  static inline int bgCount = 0;

  engine::Ref<engine::AudioSource> mainAudio;
  std::vector<engine::AudioClip> clip_bgs;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;

  static void Reflect(engine::Fields<AudioManager>& f) {
    f.Field("mainAudio", &AudioManager::mainAudio).Field("clip_bgs", &AudioManager::clip_bgs);
  }

 private:
  void ApplyMusicSwitch();
};

}  // namespace Spanfolk::Home::HomeUI
