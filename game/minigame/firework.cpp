/*
 * Takes a firework from touch to shake, launch, flight and explosion; `isOnAction` is not cleared,
 * so it is lit once, and a contact explodes it at any stage.
 */
#include "game/minigame/firework.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/physics_types.h"

namespace Spanfolk::MiniGame {

void Firework::Start() { ExplodeItem::Start(); }

void Firework::OnTouchTrigger() {
  if (isOnAction) return;
  isOnAction = true;
  StartSequence(Shake(static_cast<void (ExplodeItem::*)()>(&Firework::Launch)));
}

void Firework::Launch() {
  if (fx_flyingFuse) fx_flyingFuse->SetActive(true);
  if (!rb) {
    engine::LogError("Mini-game: firework \"" + gameObject().name() + "\" has no rigid body to fly; it explodes");
    Explode();
    return;
  }
  flying = true;
  rb->SetIsKinematic(false);
  prePos = rb->position();
}

void Firework::Update() {
  if (!flying || !rb || exploded_) return;
  rb->SetVelocity(glm::vec2(transform().up()) * kSpeed);
  const glm::vec2 pos = rb->position();
  const glm::vec2 d = pos - prePos;
  // At 10 units a second a 0.02 s frame covers 0.2 units, or 0.04 squared, so each such frame
  // leaves one blast; a longer step still leaves only one.
  if (glm::dot(d, d) > kTrailStepSq) {
    prePos = pos;
    Spawn(smallExplode, "smallExplode");
    CastDetecting(kSmallBlast);
  }
}

void Firework::OnCollisionEnter2D(const engine::Collision2D&) { Explode(); }

void Firework::Explode() {
  flying = false;
  BigExplosion(bigExplode, fx_explosion);
}

SPANFOLK_REGISTER_COMPONENT(Firework);

}  // namespace Spanfolk::MiniGame
