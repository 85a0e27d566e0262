#pragma once
#include <functional>

#include "engine/time/sequence.h"

namespace Spanfolk::Ultils {

class ActionHelper {
 public:
  // A sequence that waits `delay` seconds (game time, or real time when unscaleTime) and then runs
  // `action` once. The caller starts it on a behaviour of its choice; if that behaviour is destroyed
  // or its object deactivated first, the action never runs.
  static engine::Sequence StartAction(std::function<void()> action, float delay, bool unscaleTime = false);
};

}  // namespace Spanfolk::Ultils
