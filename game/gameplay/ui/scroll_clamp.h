#pragma once
// Keeps a scrollbar's value between 0 and 0.95 (bound to its value change).
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/scrollbar.h"

namespace Spanfolk::Gameplay::UI {

class ScrollClamp : public engine::Behaviour {
 public:
  static constexpr float kMax = 0.95f;
  engine::Ref<engine::Scrollbar> scrollbar;

  void Start() override;
  void OnDestroy() override;
  void ScrollClamping();

  static void Reflect(engine::Fields<ScrollClamp>& f) {}
};

}  // namespace Spanfolk::Gameplay::UI
