#pragma once
// A pressable button: a click (press and release on it, not turned into a drag of something else)
// on an interactable button raises `onClick` and runs the persistent calls listed in the template.
//
//   button->onClick.Subscribe(this, [this] { OnStartClick(); });   // unsubscribe with Unsubscribe(this)
//   button->SetInteractable(false);                                  // presses now do nothing
// A click on a button that is shown but not interactable raises `onRefusedClick` instead, so a screen
// can say why the button is off.
// Template fields: Selectable's, "onClick": [ { "target": "#ui", "component": "Spanfolk.X.UIManager",
// "method": "OnStartClick" } ] (methods registered with SPANFOLK_UI_ACTION, see ui_action.h), and
// "onRefusedClick" in the same form.
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_action.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  Event<> onClick;
  std::vector<PersistentCall> onClickCalls;
  Event<> onRefusedClick;
  std::vector<PersistentCall> onRefusedClickCalls;

  void OnPointerClick(PointerEventData& e) override;
  // A click from code (scripts, tests): same checks as a real one.
  void Press();

  static void Reflect(Fields<Button>& f) {
    ReflectSelectable(f);
    f.Field("onClick", &Button::onClickCalls).Field("onRefusedClick", &Button::onRefusedClickCalls);
  }
};

}  // namespace engine
