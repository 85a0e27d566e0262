#pragma once
// A sound that belongs to an object's appearance (a blast, a rocket's fuse): plays the AudioSource on
// the same object each time the object becomes active, at `volume` times the player's sound setting,
// so effects made from templates stay silent when the player has turned sound off.
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Ultils {

class PlaySoundOnEnable : public engine::Behaviour {
 public:
  float volume = 1;

  void OnEnable() override;

  static void Reflect(engine::Fields<PlaySoundOnEnable>& f) { f.Field("volume", &PlaySoundOnEnable::volume); }

 private:
  bool noSourceLogged_ = false;
};

}  // namespace Spanfolk::Ultils
