#pragma once
// Base of the pressable widgets (Button, Toggle, Scrollbar). Interactable only when `interactable`
// is set and every CanvasGroup above allows it; a pressed or disabled widget tints `targetGraphic`
// (through Graphic::stateTint, so the graphic's own colour stays free for tweens).
// `onPointerDown` / `onPointerUp` are raised for presses on an interactable widget.
// Template fields: "interactable", "targetGraphic" (a reference to an object with a Graphic),
// "transition" ("None" | "ColorTint"), "normalColor", "pressedColor", "disabledColor",
// "disabledSaturation" (1 keeps the colour while disabled, 0 greys it).
#include <glm/glm.hpp>

#include "engine/core/behaviour.h"
#include "engine/core/event.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/enum_field.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class SelectableTransition { None, ColorTint };
SPANFOLK_ENUM_FIELD(SelectableTransition, "None", "ColorTint");

class Selectable : public Behaviour, public IPointerDownHandler, public IPointerUpHandler {
 public:
  bool interactable = true;
  Ref<Graphic> targetGraphic;
  SelectableTransition transition = SelectableTransition::ColorTint;
  glm::vec4 normalColor{1, 1, 1, 1};
  glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
  glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float disabledSaturation = 1;

  Event<> onPointerDown;
  Event<> onPointerUp;

  bool IsInteractable() const;
  void SetInteractable(bool on) { interactable = on; }
  bool isPressed() const { return pressed_; }

  // Both look for a graphic on the object when none is set (one added after the widget is found at start).
  void Awake() override { FindTargetGraphic(); }
  void Start() override { FindTargetGraphic(); }
  void OnDisable() override;
  void LateUpdate() override { ApplyTint(); }
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

  template <class T>
  static void ReflectSelectable(Fields<T>& f) {
    f.Field("interactable", &Selectable::interactable)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .Field("transition", &Selectable::transition)
        .Field("normalColor", &Selectable::normalColor)
        .Field("pressedColor", &Selectable::pressedColor)
        .Field("disabledColor", &Selectable::disabledColor)
        .Field("disabledSaturation", &Selectable::disabledSaturation);
  }

 protected:
  void FindTargetGraphic();
  void ApplyTint();
  bool pressed_ = false;
};

}  // namespace engine
