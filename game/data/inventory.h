#pragma once
// The catalogue of every piece kind the inventory strip can show.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/render/sprite_renderer.h"
#include "game/data/object_type.h"

namespace Spanfolk::Data {

class Inventory : public engine::Behaviour {
 public:
  struct Slot {
    int currentStack = 0;
    engine::Sprite image;
    engine::Ref<engine::SceneObject> itemToSpawn;
    ObjectType type = ObjectType::ROAD_HORIZONTAL;
    std::string nameID;

    static void Reflect(engine::Fields<Slot>& f) {
      f.Field("currentStack", &Slot::currentStack)
          .Field("image", &Slot::image)
          .Field("itemToSpawn", &Slot::itemToSpawn)
          .Field("type", &Slot::type)
          .Field("nameID", &Slot::nameID);
    }
  };

  std::vector<Slot> inventorySlots;

  // Each slot is known by its template's name, which the tutorials look up. Without authored slots the
  // catalogue is every kind of the kinds' table, in strip order.
  void Awake() override;
  void FillFromPieceKinds();

  static void Reflect(engine::Fields<Inventory>& f) { f.Field("inventorySlots", &Inventory::inventorySlots); }
};

}  // namespace Spanfolk::Data
