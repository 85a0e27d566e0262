#pragma once
// The home screen's coin total and the panel that says every level is done.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/text.h"

namespace Spanfolk::Home::HomeUI {

class UIManager : public engine::Behaviour {
 public:
  static inline engine::Ref<UIManager> Instance;

  engine::Ref<engine::SceneObject> maxLevelPanel;
  engine::Ref<engine::Text> text_coinValue;

  void Awake() override;
  void Start() override { UpdateCoinUI(); }

  void UpdateCoinUI();
  void OpenMaxLevelPanel();
  void CloseMaxLevel();

  static void Reflect(engine::Fields<UIManager>& f) {
    f.Field("maxLevelPanel", &UIManager::maxLevelPanel).Field("text_coinValue", &UIManager::text_coinValue);
  }
};

}  // namespace Spanfolk::Home::HomeUI
