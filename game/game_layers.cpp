/*
 * Names the layers during static initialisation and applies the never-collide pairs to a given
 * physics world or the current one.
 */
#include "game/game_layers.h"

#include <string>

#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world_2d.h"

namespace Spanfolk {
namespace {

struct LayerNames {
  LayerNames() {
    for (const GameLayers::Named& n : GameLayers::kNames) engine::LayerMask::SetLayerName(n.layer, std::string(n.name));
  }
};
const LayerNames kLayerNames;

}  // namespace

void GameLayers::SetUpCollisionMatrix(engine::PhysicsWorld2D& physics) {
  for (const Pair& p : kNeverCollide) physics.IgnoreLayerCollision(p.a, p.b);
}

void GameLayers::SetUpCollisionMatrix() {
  for (const Pair& p : kNeverCollide) engine::Physics2D::IgnoreLayerCollision(p.a, p.b);
}

void GameLayers::SetGroundStopsHero(bool stops) {
  // The last argument means ignore, hence the negation: stops = false lets the character pass
  // through ground.
  engine::Physics2D::IgnoreLayerCollision(kGround, kCharacter, !stops);
}

}  // namespace Spanfolk
