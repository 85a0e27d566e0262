#pragma once
// The road ripple of the building phase: each time a road piece is placed, the pictures ("Body") of all
// road pieces of the stage bob up and down one after another from left to right.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/reflect/type_info.h"
#include "engine/time/sequence.h"
#include "game/data/road_item.h"

namespace Spanfolk::Gameplay {

class BridgeController;

class RoadEffect : public engine::Behaviour {
 public:
  static constexpr float kStagger = 0.2f;
  static constexpr float kLift = 0.15f;
  static constexpr float kUpSeconds = 0.2f;
  static constexpr float kDownSeconds = 0.15f;
  static constexpr float kPause = 0.2f;

  engine::Ref<BridgeController> currentBridge;
  std::vector<RoadItem> allRoadItem;

  // A road piece was placed: the ripple starts afresh over the current stage's roads.
  void StartRoadEffect();
  // Stops the ripple and puts every body back at its piece's height.
  void StopAllRoadEffect();

  static void Reflect(engine::Fields<RoadEffect>&) {}

 private:
  engine::Sequence _UpAndDown(RoadItem item);
};

}  // namespace Spanfolk::Gameplay
