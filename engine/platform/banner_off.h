#pragma once
// Hides the ad banner while enabled, on a screen whose play reaches the bottom edge (the mini-game's
// cart); the banner comes back when it is disabled or its scene is left.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace engine {

class BannerOff : public Behaviour {
 public:
  void OnEnable() override;
  // A banner whose load was asked for before this screen arrives shown: it goes again.
  void Update() override;
  void OnDisable() override;

  static void Reflect(Fields<BannerOff>& f) {}
};

}  // namespace engine
