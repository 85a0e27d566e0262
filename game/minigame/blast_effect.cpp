/*
 * Cuts the optional crater where the effect appears, then schedules its own removal.
 */
#include "game/minigame/blast_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "game/minigame/stamping.h"

namespace Spanfolk::MiniGame {

void BlastEffect::Start() {
  if (crater) crater->DoStamping(glm::vec2(transform().position()));
  // 100 becomes 60 and -1 becomes 0; NaN or infinity falls back to 1.5.
  const float seconds = std::isfinite(lifetime) ? std::clamp(lifetime, 0.0f, 60.0f) : 1.5f;
  engine::Destroy(&gameObject(), seconds);
}

SPANFOLK_REGISTER_COMPONENT(BlastEffect);

}  // namespace Spanfolk::MiniGame
