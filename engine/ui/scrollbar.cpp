/*
 * Turns presses and drags on a bar into a value and shows it through the handle's anchors. Pointer
 * input goes through DragTo to Set, which clamps and steps the value, moves the handle and only
 * then notifies, so listeners see the final state. OnPointerDown sets the grab offset that later
 * drags rely on.
 */
#include "engine/ui/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/ui/rect_transform_utility.h"

namespace engine {

void Scrollbar::SetValue(float v) { Set(v, true); }
void Scrollbar::SetValueWithoutNotify(float v) { Set(v, false); }

void Scrollbar::SetSize(float s) {
  if (!std::isfinite(s)) return;
  size_ = std::clamp(s, 0.0f, 1.0f);
  UpdateHandle();
}

void Scrollbar::Set(float v, bool notify) {
  if (!std::isfinite(v)) return;
  v = std::clamp(v, 0.0f, 1.0f);
  // With 5 steps, 0.6 becomes round(2.4) / 4 = 0.5.
  if (numberOfSteps > 1) v = std::round(v * (numberOfSteps - 1)) / static_cast<float>(numberOfSteps - 1);
  const bool changed = v != value_;
  value_ = v;
  UpdateHandle();
  if (!notify || !changed) return;
  // A listener may destroy this bar, so the reference is checked before any member is touched
  // again.
  Ref<Scrollbar> self(this);
  onValueChanged.Raise(v);
  if (!self) return;
  const json value = v;
  InvokeAll(onValueChangedCalls, &value);
}

void Scrollbar::UpdateHandle() {
  RectTransform* h = handleRect.get();
  if (!h) return;
  const int a = axis();
  // Value 0.5 with size 0.2 puts the handle at 0.4..0.6.
  float lo = value_ * (1 - size_);
  if (reversed()) lo = 1 - lo - size_;
  glm::vec2 min = h->anchorMin(), max = h->anchorMax();
  min[a] = lo;
  max[a] = lo + size_;
  min[1 - a] = 0;
  max[1 - a] = 1;
  h->SetAnchors(min, max);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (!IsInteractable()) return;
  // A press on the handle keeps its grab point; a press on the bar jumps the handle there.
  grabOffset_ = glm::vec2(0);
  if (RectTransform* h = handleRect.get()) {
    glm::vec2 local;
    if (RectTransformUtility::RectangleContainsScreenPoint(*h, e.position) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*h, e.position, nullptr, local))
      grabOffset_ = local - h->rect().center();
    else
      DragTo(e.position);
  }
}

void Scrollbar::OnBeginDrag(PointerEventData&) {}

void Scrollbar::OnDrag(PointerEventData& e) {
  if (IsInteractable()) DragTo(e.position);
}

void Scrollbar::DragTo(glm::vec2 screen) {
  RectTransform* bar = handleRect ? handleRect->parentRect() : nullptr;
  if (!bar) return;
  glm::vec2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*bar, screen, nullptr, local)) return;
  const int a = axis();
  const UiRect r = bar->rect();
  const float travel = r.size[a] * (1 - size_);
  if (!(travel > 0)) return;
  // Inverts UpdateHandle: on a bar of 0..100 with size 0.2, a point at 50 gives a low edge of 40,
  // and 40 / 80 = 0.5.
  const float handleLo = (local[a] - grabOffset_[a]) - r.size[a] * size_ * 0.5f - r.min[a];
  float v = handleLo / travel;
  if (reversed()) v = 1 - v;
  SetValue(v);
}

SPANFOLK_REGISTER_COMPONENT(Scrollbar);

}  // namespace engine
