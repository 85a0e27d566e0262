/*
 * Starts the shake on the first touch and explodes through the base class.
 */
#include "game/minigame/bomb.h"

namespace Spanfolk::MiniGame {

void Bomb::Start() { ExplodeItem::Start(); }

void Bomb::OnTouchTrigger() {
  // Keeps later touches from starting a second shake.
  if (isOnAction) return;
  isOnAction = true;
  StartSequence(Shake(static_cast<void (ExplodeItem::*)()>(&Bomb::Explode)));
}

void Bomb::Explode() { BigExplosion(bigExplode, fx_explosion); }

SPANFOLK_REGISTER_COMPONENT(Bomb);

}  // namespace Spanfolk::MiniGame
