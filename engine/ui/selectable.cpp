/*
 * Tracks the pressed state of a widget and tints its graphic to match. Pointer events apply the
 * tint at once, and LateUpdate repeats it, so a change of `interactable` or of a group above shows
 * without a notification.
 */
#include "engine/ui/selectable.h"

#include "engine/core/scene_object.h"
#include "engine/ui/canvas_group.h"

namespace engine {

bool Selectable::IsInteractable() const { return interactable && CanvasGroup::InteractableAt(gameObject()); }

void Selectable::FindTargetGraphic() {
  if (!targetGraphic) targetGraphic = GetComponent<Graphic>();
}

void Selectable::OnDisable() {
  pressed_ = false;
  if (Graphic* g = targetGraphic.get(); g && transition == SelectableTransition::ColorTint) {
    // Restores neutral values, since LateUpdate no longer refreshes the tint while disabled.
    g->stateTint = glm::vec4(1);
    g->stateSaturation = 1;
  }
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  ApplyTint();
  onPointerDown.Raise();
}

void Selectable::OnPointerUp(PointerEventData&) {
  const bool was = pressed_;
  pressed_ = false;
  ApplyTint();
  // A release is reported only if its press was accepted.
  if (was) onPointerUp.Raise();
}

void Selectable::ApplyTint() {
  Graphic* g = targetGraphic.get();
  if (!g || transition != SelectableTransition::ColorTint) return;
  const bool on = IsInteractable();
  g->stateTint = !on ? disabledColor : pressed_ ? pressedColor : normalColor;
  g->stateSaturation = on ? 1.0f : disabledSaturation;
}

}  // namespace engine
