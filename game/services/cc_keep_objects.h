#pragma once
// Marks its scene object to survive scene loads: the service objects live under it.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

class CC_KeepObjects : public engine::Behaviour {
 public:
  void Awake() override;

  static void Reflect(engine::Fields<CC_KeepObjects>& f) {}
};
