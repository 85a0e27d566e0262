#pragma once
// A story's music: at start the clip plays once on the object's own source (made when none is set),
// at the volume of the music switch as it is then.
#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Cutscene {

class AudioBase : public engine::Behaviour {
 public:
  engine::AudioClip bgMusic;
  engine::Ref<engine::AudioSource> audio_bgSound;

  void Start() override;

  // A template, so the subclasses load the same fields.
  template <class T>
  static void Reflect(engine::Fields<T>& f) {
    f.Field("bgMusic", &AudioBase::bgMusic).Field("audio_bgSound", &AudioBase::audio_bgSound);
  }
};

class AudioStory1 : public AudioBase {};
class AudioStory2 : public AudioBase {};

}  // namespace Spanfolk::Cutscene
