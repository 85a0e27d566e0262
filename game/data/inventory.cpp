#include "game/data/inventory.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace Spanfolk::Data {

void Inventory::Awake() {
  for (size_t i = 0; i < inventorySlots.size(); ++i) {
    Slot& slot = inventorySlots[i];
    if (slot.itemToSpawn) {
      slot.nameID = slot.itemToSpawn->name();
    } else {
      engine::LogWarning("Inventory: slot " + std::to_string(i) + " (" + ObjectTypeName(slot.type) +
                         ") has no template to spawn");
    }
  }
}

SPANFOLK_REGISTER_COMPONENT(Inventory);

}  // namespace Spanfolk::Data
