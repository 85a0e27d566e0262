#pragma once
// The physics layers and tags the game's code and templates share. Templates give layers by number
// (an object's layer) or by name (a layer mask), so each layer's number, name and collision pairs live
// here once; the names are registered in the engine's layer table before any template loads.
#include <string_view>

namespace engine {
class PhysicsWorld2D;
}

namespace Spanfolk {

struct GameLayers {
  static constexpr int kDefault = 0;
  static constexpr int kBuildObject = 8;  // the building pieces
  static constexpr int kGround = 10;      // solid ground: the banks
  static constexpr int kCharacter = 11;   // the hero's body
  static constexpr int kExplode = 12;     // bombs and fireworks
  static constexpr int kSand = 13;        // destructible sand
  static constexpr int kItem = 14;        // coins and stones
  static constexpr int kInteractable = 15;  // planks a tap breaks

  // Each layer's name, as layer masks in templates write it.
  struct Named {
    int layer;
    std::string_view name;
  };
  static constexpr Named kNames[] = {
      {kBuildObject, "BuildObject"}, {kGround, "Ground"}, {kCharacter, "Character"}, {kExplode, "Explode"},
      {kSand, "Sand"},               {kItem, "Item"},     {kInteractable, "Interactable"},
  };

  // The pairs of layers that never collide. Pieces meet only through their hinges: overlapping ends
  // at a joint must not push each other apart.
  struct Pair {
    int a, b;
  };
  static constexpr Pair kNeverCollide[] = {{kBuildObject, kBuildObject}};

  static constexpr int Mask(int layer) { return 1 << layer; }

  // Sets up the pairs above.
  static void SetUpCollisionMatrix(engine::PhysicsWorld2D& physics);
  static void SetUpCollisionMatrix();  // on the current World's physics
  // A portal lets the hero pass through the ground while it carries him.
  static void SetGroundStopsHero(bool stops);
};

struct GameTags {
  static constexpr std::string_view kPlayer = "Player";  // the hero's scene object
  static constexpr std::string_view kWood = "Wood";      // mini-game planks a tap breaks
};

}  // namespace Spanfolk
