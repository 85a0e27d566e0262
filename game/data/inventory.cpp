/*
 * Fills the piece catalogue at Awake: authored slots are kept, an empty list is built from the
 * kinds' table, and each slot then takes its template's name.
 */
#include "game/data/inventory.h"

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/data/piece_kind.h"

namespace Spanfolk::Data {

void Inventory::Awake() {
  if (inventorySlots.empty()) FillFromPieceKinds();
  for (size_t i = 0; i < inventorySlots.size(); ++i) {
    Slot& slot = inventorySlots[i];
    if (slot.itemToSpawn) {
      // Replaces any authored nameID; a slot without a template keeps its own.
      slot.nameID = slot.itemToSpawn->name();
    } else {
      engine::LogWarning("Inventory: slot " + std::to_string(i) + " (" + ObjectTypeName(slot.type) +
                         ") has no template to spawn");
    }
  }
}

void Inventory::FillFromPieceKinds() {
  inventorySlots.resize(kPieceKinds.size());
  for (const PieceKind& kind : kPieceKinds) {
    // stripOrder is used directly as an index, so the table's values must be distinct and run from
    // 0 to its size minus 1.
    Slot& slot = inventorySlots[static_cast<size_t>(kind.stripOrder)];
    slot.type = kind.type;
    slot.image = std::string(kind.icon);
    slot.itemToSpawn = engine::Resources::Load(std::string(kind.pieceTemplate));
  }
}

SPANFOLK_REGISTER_COMPONENT(Inventory);

}  // namespace Spanfolk::Data
