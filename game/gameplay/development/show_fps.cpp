/*
 * Smooths the unscaled frame time and shows its inverse as whole frames per second.
 */
#include "game/gameplay/development/show_fps.h"

#include "engine/core/world.h"
#include "engine/time/time.h"

namespace Spanfolk::Gameplay::Development {

void ShowFps::Start() { StartSequence(Refresh()); }

void ShowFps::Update() {
  const float dt = engine::Time::unscaledDeltaTime();
  // The first positive time seeds the average; after that 0.020 followed by 0.010 gives 0.018.
  if (dt > 0) smoothed_ = smoothed_ > 0 ? smoothed_ + (dt - smoothed_) * 0.2f : dt;
}

engine::Sequence ShowFps::Refresh() {
  for (;;) {
    if (fpsText && smoothed_ > 0) fpsText->SetText("FPS: " + std::to_string(static_cast<int>(1.0f / smoothed_)));
    co_await engine::WaitRealtime(1);
  }
}

SPANFOLK_REGISTER_COMPONENT(ShowFps);

}  // namespace Spanfolk::Gameplay::Development
