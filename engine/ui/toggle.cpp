/*
 * Keeps the on/off state and mirrors it into the graphic's tint alpha, then notifies code
 * subscribers before the template-bound calls.
 */
#include "engine/ui/toggle.h"

#include "engine/core/scene_object.h"

namespace engine {

void Toggle::ShowGraphic() {
  if (Graphic* g = graphic.get()) g->stateTint.a = isOn_ ? 1.0f : 0.0f;
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  // A subscriber may destroy this toggle, so the reference is checked before members are touched
  // again.
  Ref<Toggle> self(this);
  onValueChanged.Raise(on);
  if (!self) return;
  const json value = on;
  InvokeAll(onValueChangedCalls, &value);
}

void Toggle::OnPointerClick(PointerEventData&) { Press(); }

void Toggle::Press() {
  if (!isActiveAndEnabled() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

SPANFOLK_REGISTER_COMPONENT(Toggle);

}  // namespace engine
