#pragma once
// A sprite that pulses slowly between two whites, or between two reds while the placement manager
// reports that the dragged piece would lie exactly on an existing one.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/scene_object.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "engine/time/sequence.h"

namespace Spanfolk::Gameplay {

class HighlightEffect : public engine::Behaviour {
 public:
  static constexpr float kHalfPulse = 0.5f;

  engine::Ref<engine::SpriteRenderer> renderHighlight;
  glm::vec4 colorWhiteFirst, colorWhiteSecond, colorRedFirst, colorRedSecond;
  glm::vec4 colorFirst{1}, colorSecond{1};
  bool prevBool = false;

  HighlightEffect();
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  static void Reflect(engine::Fields<HighlightEffect>& f) {
    f.Field("renderHighlight", &HighlightEffect::renderHighlight);
  }

 private:
  static bool Obstacle();
  void Restart();
  engine::Sequence SparklingEffect();
  engine::SequenceHandle pulse_;
};

}  // namespace Spanfolk::Gameplay
