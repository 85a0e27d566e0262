#pragma once
// The skip-bridge button: after a rewarded video (or at once with the developer switches set so) the
// hero flies over the gap on balloons.
#include "engine/core/behaviour.h"
#include "engine/reflect/type_info.h"

namespace Spanfolk::Gameplay {

class RewardAds : public engine::Behaviour {
 public:
  void SkipBridge();
  void OnSuccessWatch();

  static void Reflect(engine::Fields<RewardAds>& f) {}
};

}  // namespace Spanfolk::Gameplay
