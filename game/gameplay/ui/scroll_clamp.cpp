/*
 * Listens to the scrollbar on its own object and writes back a value that leaves the range, so 1.0
 * becomes 0.95 and 0.5 stays.
 */
#include "game/gameplay/ui/scroll_clamp.h"

#include <algorithm>

#include "engine/ui/ui_action.h"

namespace Spanfolk::Gameplay::UI {

void ScrollClamp::Start() {
  scrollbar = GetComponent<engine::Scrollbar>();
  if (scrollbar) scrollbar->onValueChanged.Subscribe(this, [this](float) { ScrollClamping(); });
}

void ScrollClamp::OnDestroy() {
  if (scrollbar) scrollbar->onValueChanged.Unsubscribe(this);
}

void ScrollClamp::ScrollClamping() {
  if (!scrollbar) return;
  const float v = scrollbar->value();
  const float clamped = std::clamp(v, 0.0f, kMax);
  // Writing only on a difference ends the chain if SetValue raises the change event again.
  if (clamped != v) scrollbar->SetValue(clamped);
}

SPANFOLK_REGISTER_COMPONENT(ScrollClamp);
SPANFOLK_UI_ACTION(ScrollClamp, ScrollClamping);

}  // namespace Spanfolk::Gameplay::UI
