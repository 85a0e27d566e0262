#pragma once
// The root of a mini-game template: which kind of mini-game it is, where the character stands, the
// coins placed in it, and the pour of coins or stones at level start.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/enum_field.h"

namespace Spanfolk::MiniGame {

enum class MapType { BREAK_WOOD = 0, DESTROY_SAND = 1 };
enum class ItemType { TREASURY = 0, ROCK = 1 };

class LevelMap : public engine::Behaviour {
 public:
  static constexpr int kDefaultSpawnNum = 30;
  // More than this many poured items is a template error: refused down to this many.
  static constexpr int kMaxPour = 200;

  MapType mapType = MapType::BREAK_WOOD;
  engine::Ref<engine::SceneObject> spawnPos;
  engine::Ref<engine::SceneObject> itemHolder;
  bool isSpawnItem = false;
  engine::Ref<engine::SceneObject> itemSpawnPos;
  int itemSpawnNum = kDefaultSpawnNum;
  ItemType itemType = ItemType::TREASURY;
  bool hasStoryNext = false;

  // The items the pour drops: itemSpawnNum within 0..kMaxPour, so the cart counts what is poured.
  int PourCount() const { return itemSpawnNum < 0 ? 0 : itemSpawnNum > kMaxPour ? kMaxPour : itemSpawnNum; }

  static void Reflect(engine::Fields<LevelMap>& f) {
    f.Field("mapType", &LevelMap::mapType)
        .Field("spawnPos", &LevelMap::spawnPos)
        .Field("itemHolder", &LevelMap::itemHolder)
        .Field("isSpawnItem", &LevelMap::isSpawnItem)
        .Field("itemSpawnPos", &LevelMap::itemSpawnPos)
        .Field("itemSpawnNum", &LevelMap::itemSpawnNum)
        .Field("itemType", &LevelMap::itemType)
        .Field("hasStoryNext", &LevelMap::hasStoryNext);
  }
};

}  // namespace Spanfolk::MiniGame

namespace engine {
SPANFOLK_ENUM_FIELD(Spanfolk::MiniGame::MapType, "BREAK_WOOD", "DESTROY_SAND");
SPANFOLK_ENUM_FIELD(Spanfolk::MiniGame::ItemType, "TREASURY", "ROCK");
}  // namespace engine
