#pragma once
// An on/off switch: a click flips `isOn`, shows or hides `graphic` (the check mark) and raises
// `onValueChanged(isOn)` and the persistent calls (whose bool methods receive isOn).
//
//   toggle->onValueChanged.Subscribe(this, [](bool on) { ... });
//   toggle->SetIsOn(true);              // notifies when the value changes
//   toggle->SetIsOnWithoutNotify(false);
// Template fields: Selectable's, "isOn", "graphic", "onValueChanged": [ persistent calls ].
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_action.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;
  std::vector<PersistentCall> onValueChangedCalls;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Start() override {
    Selectable::Start();
    ShowGraphic();
  }
  void OnPointerClick(PointerEventData& e) override;
  // A click from code: same checks as a real one.
  void Press();

  static void Reflect(Fields<Toggle>& f) {
    ReflectSelectable(f);
    f.Field("isOn", &Toggle::isOn_).Field("graphic", &Toggle::graphic).Field("onValueChanged", &Toggle::onValueChangedCalls);
  }

 private:
  void ShowGraphic();
  bool isOn_ = true;
};

}  // namespace engine
