#pragma once
// A call-to-action pulse: while enabled the object's scale eases to 1 over 0.5 s, then to `scaleUp`
// over 0.8 s, and again. Disabled, it stops at once and returns to the scale it had at start.
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Ultils {

class ScaleUpDownAnim : public engine::Behaviour {
 public:
  float scaleUp = 1.2f;
  glm::vec2 originalScale{1, 1};

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Fields<ScaleUpDownAnim>& f) { f.Field("scaleUp", &ScaleUpDownAnim::scaleUp); }

 private:
  engine::Sequence Loop();
  engine::SequenceHandle loop_;
};

}  // namespace Spanfolk::Ultils
