/*
 * Enters the mini-game's layer names in the engine's table through a constant built during static
 * initialisation.
 */
#include "game/minigame/minigame_layers.h"

#include "engine/physics/physics_types.h"

namespace Spanfolk::MiniGame {
namespace {

struct LayerNames {
  LayerNames() {
    engine::LayerMask::SetLayerName(MinigameLayers::kExplode, "Explode");
    engine::LayerMask::SetLayerName(MinigameLayers::kSand, "Sand");
    engine::LayerMask::SetLayerName(MinigameLayers::kItem, "Item");
    engine::LayerMask::SetLayerName(MinigameLayers::kInteractable, "Interactable");
  }
};
// Exists for its constructor's effect: removed as unused, it would leave the four layers unnamed.
const LayerNames kLayerNames;

}  // namespace
}  // namespace Spanfolk::MiniGame
