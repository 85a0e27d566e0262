#include "engine/ui/button.h"

#include "engine/core/scene_object.h"

namespace engine {

void Button::OnPointerClick(PointerEventData&) { Press(); }

void Button::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  Ref<Button> self(this);
  onClick.Raise();
  if (self) InvokeAll(onClickCalls, nullptr);
}

SPANFOLK_REGISTER_COMPONENT(Button);

}  // namespace engine
