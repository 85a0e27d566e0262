#pragma once
// The physics layers and tags the mini-game's templates and code share. The names are registered in
// the engine's layer table before any template loads, so templates may name them in layer masks.
#include <string>

namespace Spanfolk::MiniGame {

struct MinigameLayers {
  static constexpr int kExplode = 12;       // bombs and fireworks
  static constexpr int kSand = 13;          // destructible sand
  static constexpr int kItem = 14;          // coins and stones
  static constexpr int kInteractable = 15;  // planks a tap breaks
  static constexpr int Mask(int layer) { return 1 << layer; }
  static inline const std::string kWoodTag = "Wood";
};

}  // namespace Spanfolk::MiniGame
