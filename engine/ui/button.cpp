/*
 * Turns presses, real or from code, into the click or refused-click event.
 */
#include "engine/ui/button.h"

#include "engine/core/scene_object.h"

namespace engine {

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!isActiveAndEnabled()) return;
  // A subscriber may destroy this button, so the call list is read only if it still exists.
  Ref<Button> self(this);
  if (!IsInteractable()) {
    onRefusedClick.Raise();
    if (self) InvokeAll(onRefusedClickCalls, nullptr);
    return;
  }
  onClick.Raise();
  if (self) InvokeAll(onClickCalls, nullptr);
}

SPANFOLK_REGISTER_COMPONENT(Button);

}  // namespace engine
