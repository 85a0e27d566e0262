#pragma once
// The hero's footsteps: one clip every 0.8 s from the start of the walk until the hero tells it to stop.
// The clips go on cycling across walks.
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"

class PlayFootStep : public engine::Behaviour {
 public:
  static constexpr float kStepSeconds = 0.8f;

  bool canPlay = false;
  std::vector<engine::AudioClip> clipsFootStep;
  engine::Ref<engine::AudioSource> audioSource;
  int count = 0;

  void Start() override;
  void StartPlayFootStep();
  void StopPlayFootStep();

  static void Reflect(engine::Fields<PlayFootStep>& f) {
    f.Field("clipsFootStep", &PlayFootStep::clipsFootStep).Field("audioSource", &PlayFootStep::audioSource);
  }

 private:
  engine::Sequence Steps();
};
