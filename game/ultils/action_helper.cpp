/*
 * Waits on the game clock or the real-time one, then calls the callback; an empty one is skipped.
 */
#include "game/ultils/action_helper.h"

namespace Spanfolk::Ultils {

engine::Sequence ActionHelper::StartAction(std::function<void()> action, float delay, bool unscaleTime) {
  if (unscaleTime) co_await engine::WaitRealtime(delay);
  else co_await engine::Wait(delay);
  if (action) action();
}

}  // namespace Spanfolk::Ultils
