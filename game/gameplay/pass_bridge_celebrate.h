#pragma once
// The stage-crossed banner: a picture per stage index on the gameplay canvas that pops up, bounces and
// fades, with a cheer, spoken words and confetti (a world particle effect in front of the camera). A
// stage index beyond the arrays has no banner (and no sound for what is missing).
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/image.h"
#include "engine/time/sequence.h"

namespace Spanfolk::Gameplay {

class PassBridgeCelebrate : public engine::Behaviour {
 public:
  static inline engine::Ref<PassBridgeCelebrate> Instance;

  std::vector<engine::Sprite> sprCelebrates;
  std::vector<engine::AudioClip> fxCelebrate;
  std::vector<engine::AudioClip> fxWords;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::AudioSource> audioSource2;
  engine::Ref<engine::ParticleSystem> fxConfetti;
  engine::Ref<engine::Image> imgCelebrate;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  engine::Sequence DoShowCelebrate(int bridgeCount);
  void ShowCelebrateText(int bridgeCount = 2);

  static void Reflect(engine::Fields<PassBridgeCelebrate>& f) {
    f.Field("sprCelebrates", &PassBridgeCelebrate::sprCelebrates)
        .Field("fxCelebrate", &PassBridgeCelebrate::fxCelebrate)
        .Field("fxWords", &PassBridgeCelebrate::fxWords)
        .Field("audioSource", &PassBridgeCelebrate::audioSource)
        .Field("audioSource2", &PassBridgeCelebrate::audioSource2)
        .Field("fxConfetti", &PassBridgeCelebrate::fxConfetti)
        .Field("imgCelebrate", &PassBridgeCelebrate::imgCelebrate);
  }
};

}  // namespace Spanfolk::Gameplay
