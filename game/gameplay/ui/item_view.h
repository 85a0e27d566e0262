#pragma once
// The slot list of the inventory strip, on the scroll view's content: one slot per piece kind the
// current stage offers, rebuilt whenever the stage changes, and the refund of pieces taken back off
// the bridge. Lays its active slots out left to right each frame, so a shrinking slot closes the gap.
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "game/data/inventory.h"
#include "game/data/object_type.h"
#include "game/gameplay/ui/item_slot.h"

namespace Spanfolk::Gameplay::UI {

class ItemView : public engine::Behaviour {
 public:
  static inline engine::Ref<ItemView> Instance;

  std::vector<engine::Ref<ItemSlot>> itemSlots;
  engine::Ref<Data::Inventory> inventory;
  engine::Ref<engine::SceneObject> slotTemplate;

  void Awake() override;
  void LateUpdate() override;
  // Places the active slots side by side.
  void Layout();

  // Rebuilds the slots from the current stage's counts.
  void IniInventory();
  // One piece back: the first slot whose template name + "(Clone)" is the piece's name.
  void ReturnToPool(engine::SceneObject& spawnItem);
  void ReturnToPool(const std::string& pieceName);
  // The slot that hands out `kind`, shown or not; null when the stage has none.
  ItemSlot* SlotOf(Data::ObjectType kind) const;
  // The active slots, left to right.
  std::vector<ItemSlot*> ShownSlots() const;

  static void Reflect(engine::Fields<ItemView>& f) {
    f.Field("inventory", &ItemView::inventory).Field("slotTemplate", &ItemView::slotTemplate);
  }
};

}  // namespace Spanfolk::Gameplay::UI
