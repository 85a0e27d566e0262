#pragma once
// Draws the eye to the start button on the first level: a hand over it and rings rippling out, a new
// ring every 0.4 s, each living 0.8 s.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/image.h"

namespace Spanfolk::Gameplay::TutorialHandler {

class HandGuideEffect : public engine::Behaviour {
 public:
  static constexpr float kRingStart = 0.3f, kRingEnd = 1.1f, kRingSeconds = 0.8f, kRingEvery = 0.4f;

  engine::Ref<engine::SceneObject> holderRings;
  std::vector<engine::Ref<engine::Image>> img_rings;
  engine::Ref<engine::Image> img_hand;

  void StartEffect();
  void StopEffect();
  bool running() const { return running_; }

  static void Reflect(engine::Fields<HandGuideEffect>& f) {
    f.Field("holderRings", &HandGuideEffect::holderRings)
        .Field("img_rings", &HandGuideEffect::img_rings)
        .Field("img_hand", &HandGuideEffect::img_hand);
  }

 private:
  engine::Sequence Rings();
  bool running_ = false;
};

// Pulses its own scale between 1 and 0.75 in real time while enabled, so it keeps going while the
// game is paused.
class HandAnim : public engine::Behaviour {
 public:
  static constexpr float kSmall = 0.75f, kHalfPeriod = 0.4f;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Fields<HandAnim>& f) {}

 private:
  engine::Sequence Pulse();
  engine::SequenceHandle pulse_;
};

}  // namespace Spanfolk::Gameplay::TutorialHandler
