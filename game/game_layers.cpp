#include "game/game_layers.h"

#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world_2d.h"

namespace Spanfolk {
namespace {

struct LayerNames {
  LayerNames() {
    engine::LayerMask::SetLayerName(GameLayers::kBuildObject, "BuildObject");
    engine::LayerMask::SetLayerName(GameLayers::kGround, "Ground");
    engine::LayerMask::SetLayerName(GameLayers::kCharacter, "Character");
    engine::LayerMask::SetLayerName(GameLayers::kExplode, "Explode");
    engine::LayerMask::SetLayerName(GameLayers::kSand, "Sand");
    engine::LayerMask::SetLayerName(GameLayers::kItem, "Item");
    engine::LayerMask::SetLayerName(GameLayers::kInteractable, "Interactable");
  }
};
const LayerNames kLayerNames;

struct LayerPair {
  int a, b;
};
constexpr LayerPair kNeverCollide[] = {{GameLayers::kBuildObject, GameLayers::kBuildObject}};

}  // namespace

void GameLayers::SetUpCollisionMatrix(engine::PhysicsWorld2D& physics) {
  for (const LayerPair& p : kNeverCollide) physics.IgnoreLayerCollision(p.a, p.b);
}

void GameLayers::SetUpCollisionMatrix() {
  for (const LayerPair& p : kNeverCollide) engine::Physics2D::IgnoreLayerCollision(p.a, p.b);
}

void GameLayers::SetGroundStopsHero(bool stops) {
  engine::Physics2D::IgnoreLayerCollision(kGround, kCharacter, !stops);
}

}  // namespace Spanfolk
