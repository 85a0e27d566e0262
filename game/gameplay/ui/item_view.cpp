/*
 * Builds the strip's slots from the piece catalogue and the stage's counts, and keeps them in a
 * row. IniInventory throws the old slots away and makes one per catalogue entry, including those
 * with no pieces, which stay hidden in itemSlots. ReturnToPool relies on that: it finds the slot
 * by piece name, raises its count and turns it on again if it was hidden. Layout runs after a
 * rebuild and in each LateUpdate, so it follows slot sizes while they animate.
 */
#include "game/gameplay/ui/item_view.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/gameplay_controller.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"
#include "game/services/singleton.h"

namespace Spanfolk::Gameplay::UI {

void ItemView::Awake() {
  if (!PublishOrLeave(*this, Instance)) return;
}

void ItemView::IniInventory() {
  // Off the content at once, so a layout in this frame counts only the new slots.
  for (auto* child : std::vector<engine::Transform*>(transform().children())) {
    // The loop walks a copy of the child list, because unparenting changes the list itself.
    child->SetParent(nullptr);
    engine::Destroy(&child->gameObject());
  }
  itemSlots.clear();
  if (!inventory) {
    engine::LogError("ItemView: no piece catalogue; the strip stays empty");
    return;
  }
  if (!slotTemplate) {
    engine::LogError("ItemView: no slot template; the strip stays empty");
    return;
  }
  GameplayController* gc = GameplayController::Instance.get();
  auto& entries = inventory->inventorySlots;
  // The stage's counts are written into the catalogue entries themselves. Without a controller
  // they all become 0, and every slot starts hidden.
  for (auto& entry : entries) entry.currentStack = gc ? gc->currentInventory.CountOf(entry.type) : 0;
  // Walked from the back, so the last catalogue entry becomes the first slot.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    engine::SceneObject* copy = engine::Instantiate(*slotTemplate, &transform());
    auto* slot = copy ? copy->GetComponent<ItemSlot>() : nullptr;
    if (!slot) {
      engine::LogError("ItemView: the slot template carries no ItemSlot");
      if (copy) engine::Destroy(copy);
      return;
    }
    slot->SetCurrentStack(it->currentStack);
    slot->image = it->image;
    slot->itemToSpawn = it->itemToSpawn;
    slot->objectType = it->type;
    // Comes after the fields are filled: SetUp copies the sprite into the icon and takes nameID
    // from the template.
    slot->SetUp();
    if (it->currentStack == 0) copy->SetActive(false);
    itemSlots.emplace_back(slot);
  }
  Layout();
}

void ItemView::ReturnToPool(engine::SceneObject& spawnItem) { ReturnToPool(spawnItem.name()); }

void ItemView::ReturnToPool(const std::string& pieceName) {
  for (auto& ref : itemSlots) {
    ItemSlot* slot = ref.get();
    // A template named Plank matches a piece named Plank(Clone). A piece that was renamed finds no
    // slot, and its refund is silently dropped.
    if (!slot || slot->nameID + "(Clone)" != pieceName) continue;
    slot->SetCurrentStack(slot->currentStack() + 1);
    if (!slot->gameObject().activeInHierarchy()) slot->DoTurnOn();
    return;
  }
}

ItemSlot* ItemView::SlotOf(Data::ObjectType kind) const {
  for (auto& ref : itemSlots)
    if (ref && ref->objectType == kind) return ref.get();
  return nullptr;
}

std::vector<ItemSlot*> ItemView::ShownSlots() const {
  std::vector<ItemSlot*> out;
  for (auto* child : transform().children())
    if (child->gameObject().activeSelf())
      if (auto* slot = child->gameObject().GetComponent<ItemSlot>()) out.push_back(slot);
  return out;
}

void ItemView::LateUpdate() { Layout(); }

void ItemView::Layout() {
  // What a horizontal layout group does: active children side by side from padLeft, `spacing` apart.
  UIScrollingInventory* strip = UIScrollingInventory::Instance.get();
  const float pad = strip ? strip->padLeft : 31, spacing = strip ? strip->spacing : 0;
  float x = pad;
  for (auto* child : transform().children()) {
    if (!child->gameObject().activeSelf()) continue;
    auto* rect = child->gameObject().GetComponent<engine::RectTransform>();
    if (!rect) continue;
    rect->SetAnchors({0, 0.5f}, {0, 0.5f});
    rect->SetPivot({0, 0.5f});
    rect->SetAnchoredPosition({x, 0});
    // With pad 31, spacing 0 and slots 214 wide, the left edges are 31, 245 and 459. If the first
    // slot has shrunk to 100, the second moves to 131.
    x += rect->sizeDelta().x + spacing;
  }
}

SPANFOLK_REGISTER_COMPONENT(ItemView);

}  // namespace Spanfolk::Gameplay::UI
