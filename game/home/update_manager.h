#pragma once
// The forced-update offer on the home screen: once per run, after the first-run flag is cleared, the
// app's version is compared with the remote configuration's; a newer remote version opens a panel whose
// skip control fades in only after 2 s, and whose update button opens the app's store page.
#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_info.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"

namespace Spanfolk::Home::HomeUI {

class UpdateManager : public engine::Behaviour {
 public:
  static constexpr float kSkipDelay = 2.0f, kSkipFade = 1.0f;
  // True once a check has run in this run of the app.
  static inline bool hasCheck = false;

  engine::Ref<engine::Text> text_currentVersion, text_UpdateVersion;
  engine::Ref<engine::SceneObject> panel_updatePanel;
  engine::Ref<engine::CanvasGroup> canvasGroup_skipUpdate;

  void Start() override;
  void OnUpdateClick();
  void TurnOffPopup();

  static void Reflect(engine::Fields<UpdateManager>& f) {
    f.Field("text_currentVersion", &UpdateManager::text_currentVersion)
        .Field("text_UpdateVersion", &UpdateManager::text_UpdateVersion)
        .Field("panel_updatePanel", &UpdateManager::panel_updatePanel)
        .Field("canvasGroup_skipUpdate", &UpdateManager::canvasGroup_skipUpdate);
  }

 private:
  void OpenPanel(const std::string& appVersion, const std::string& remoteVersion);
};

}  // namespace Spanfolk::Home::HomeUI
