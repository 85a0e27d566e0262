#pragma once
// A developer scene cycler that survives scene loads: holding the pointer more than 1 s after a scene
// loaded moves on to the next scene of the build list (wrapping round).
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Ultils {

class ClickForNextScene : public engine::Behaviour {
 public:
  static inline engine::Ref<ClickForNextScene> instance;
  int lvl = 0;

  void Start() override;
  void Update() override;
  void OnApplicationQuit() override { instance.reset(); }

  static void Reflect(engine::Fields<ClickForNextScene>& f) { f.Field("lvl", &ClickForNextScene::lvl); }
};

}  // namespace Spanfolk::Ultils
