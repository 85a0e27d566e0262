/*
 * Keeps one slot's piece count and its label, shrinks the slot away when the count runs out and
 * grows it back on request. Both animations are sequences held in actionSwitch: a new one stops
 * the one before, turns dragging off, and at its end refreshes the strip and allows dragging
 * again. A press makes no piece here; it goes on to the strip.
 */
#include "game/gameplay/ui/item_slot.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui_tweens.h"
#include "game/gameplay/dragging_manager.h"
#include "game/gameplay/ui/item_view.h"
#include "game/gameplay/ui/ui_scrolling_inventory.h"

namespace Spanfolk::Gameplay::UI {

namespace {
void SetDragAllowed(bool on) {
  if (DraggingManager* dm = DraggingManager::Instance.get()) dm->canDrag = on;
}

// Shrink and grow outlive the slot's own activity (the slot is switched off at the end of a shrink),
// so they run on the slot list.
engine::Behaviour& SequenceOwner(ItemSlot& slot) {
  if (ItemView* view = ItemView::Instance.get(); view && view->isActiveAndEnabled()) return *view;
  return slot;
}
}  // namespace

void ItemSlot::SetCurrentStack(int value) {
  _currentStack = value < 0 ? 0 : value;
  if (stackNumber) stackNumber->SetText(std::to_string(_currentStack));
}

void ItemSlot::SetUp() {
  // ItemView::ReturnToPool matches a returned piece by this name, so it has to be the template's
  // own.
  if (itemToSpawn) nameID = itemToSpawn->name();
  if (icon) {
    icon->sprite = image;
    icon->preserveAspect = true;
  }
  thisRect = GetComponent<engine::RectTransform>();
  SetCurrentStack(_currentStack);
}

void ItemSlot::ItemTakenOut() {
  // With 2 left the count becomes 1 and the slot stays; with 1 left it becomes 0 and the slot
  // shrinks away.
  SetCurrentStack(_currentStack - 1);
  if (_currentStack <= 0) DoTurnOff();
}

void ItemSlot::DoTurnOff() {
  SetDragAllowed(false);
  engine::Behaviour& owner = SequenceOwner(*this);
  owner.StopSequence(actionSwitch);
  actionSwitch = owner.StartSequence(Shrink());
}

void ItemSlot::DoTurnOn() {
  SetDragAllowed(false);
  // Switched on before the sequence starts, because the slot itself is the owner when no active
  // ItemView exists.
  gameObject().SetActive(true);
  engine::Behaviour& owner = SequenceOwner(*this);
  // A shrink still waiting would otherwise switch the slot off again after it was turned on.
  owner.StopSequence(actionSwitch);
  actionSwitch = owner.StartSequence(Grow());
}

engine::Sequence ItemSlot::Shrink() {
  // The slot can be destroyed during the wait, so the code after it asks this reference instead of
  // using the members.
  engine::Ref<ItemSlot> self(this);
  if (thisRect) {
    engine::tweens::Kill(thisRect.get());
    engine::tweens::Kill(&thisRect->transform());
    engine::tweens::SizeDelta(*thisRect, {0, 0}, kShrinkSeconds);
    engine::tweens::Scale(thisRect->transform(), 0.0f, kShrinkSeconds);
  }
  co_await engine::Wait(kShrinkSeconds);
  // Off before the refresh, since the strip sizes its content by counting the active children.
  if (self) self->gameObject().SetActive(false);
  if (UIScrollingInventory* strip = UIScrollingInventory::Instance.get()) strip->UpdateInventoryUI(false);
  SetDragAllowed(true);
}

engine::Sequence ItemSlot::Grow() {
  engine::Ref<ItemSlot> self(this);
  co_await engine::NextFrame();
  if (!self) co_return;
  self->gameObject().SetActive(true);
  if (engine::RectTransform* rect = self->thisRect.get()) {
    engine::tweens::Kill(rect);
    engine::tweens::Kill(&rect->transform());
    engine::tweens::SizeDelta(*rect, kShownSize, kGrowSeconds);
    engine::tweens::Scale(rect->transform(), 1.0f, kGrowSeconds);
  }
  if (UIScrollingInventory* strip = UIScrollingInventory::Instance.get()) strip->UpdateInventoryUI(false);
  SetDragAllowed(true);
}

void ItemSlot::OnPointerDown(engine::PointerEventData& e) {
  DraggingManager* dm = DraggingManager::Instance.get();
  // canDrag is false while a slot shrinks or grows, so a press during either animation is ignored
  // too.
  if (!dm || dm->isDrag || !dm->canDrag) return;
  engine::Camera* cam = engine::Camera::main();
  UIScrollingInventory* strip = UIScrollingInventory::Instance.get();
  if (!cam || !strip) return;
  const glm::vec3 world = cam->ScreenToWorldPoint(glm::vec3(e.position, 0));
  strip->OnTargetPointerDown(this, glm::vec2(world));
}

SPANFOLK_REGISTER_COMPONENT(ItemSlot);

}  // namespace Spanfolk::Gameplay::UI
