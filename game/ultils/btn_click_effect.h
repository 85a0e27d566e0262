#pragma once
// The click sound of a button: each click replays `clickSound` on a source of its own at the
// player's sound setting (0 or 1).
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/button.h"

namespace Spanfolk::Ultils {

class BtnClickEffect : public engine::Behaviour {
 public:
  engine::Ref<engine::Button> btn;
  engine::Ref<engine::AudioSource> audio;
  engine::AudioClip clickSound;

  void Start() override;
  void OnDestroy() override;
  void OnClick();

  static void Reflect(engine::Fields<BtnClickEffect>& f) { f.Field("clickSound", &BtnClickEffect::clickSound); }
};

}  // namespace Spanfolk::Ultils
