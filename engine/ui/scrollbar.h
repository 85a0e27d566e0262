#pragma once
// A bar whose handle shows a position (`value`, 0..1) and a visible share (`size`, 0..1). Dragging
// the handle or pressing the bar moves the value; a ScrollRect with this as its scrollbar keeps the
// two in step. The handle's anchors are written from value and size.
//
//   bar->onValueChanged.Subscribe(this, [](float v) { ... });
//   bar->SetValue(0.5f);
// Template fields: Selectable's, "handleRect", "direction" ("LeftToRight" | "RightToLeft" |
// "BottomToTop" | "TopToBottom"), "value", "size", "numberOfSteps", "onValueChanged": [ calls ].
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_action.h"

namespace engine {

enum class ScrollbarDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
SPANFOLK_ENUM_FIELD(ScrollbarDirection, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom");

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  using Direction = ScrollbarDirection;

  Ref<RectTransform> handleRect;
  ScrollbarDirection direction = ScrollbarDirection::LeftToRight;
  int numberOfSteps = 0;  // 0: continuous
  Event<float> onValueChanged;
  std::vector<PersistentCall> onValueChangedCalls;

  float value() const { return value_; }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float size() const { return size_; }
  void SetSize(float s);

  void Start() override {
    Selectable::Start();
    UpdateHandle();
  }
  void OnPointerDown(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
  void OnBeginDrag(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;

  static void Reflect(Fields<Scrollbar>& f) {
    ReflectSelectable(f);
    f.Field("handleRect", &Scrollbar::handleRect)
        .Field("direction", &Scrollbar::direction)
        .Field("value", &Scrollbar::value_)
        .Field("size", &Scrollbar::size_)
        .Field("numberOfSteps", &Scrollbar::numberOfSteps)
        .Field("onValueChanged", &Scrollbar::onValueChangedCalls);
  }

 private:
  int axis() const { return direction == ScrollbarDirection::LeftToRight || direction == ScrollbarDirection::RightToLeft ? 0 : 1; }
  bool reversed() const { return direction == ScrollbarDirection::RightToLeft || direction == ScrollbarDirection::TopToBottom; }
  void Set(float v, bool notify);
  void UpdateHandle();
  // Moves the value so the handle centres on a screen point (less the grab offset).
  void DragTo(glm::vec2 screen);
  glm::vec2 grabOffset_{0};
  float value_ = 0;
  float size_ = 0.2f;
};

}  // namespace engine
