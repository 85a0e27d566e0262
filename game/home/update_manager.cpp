/*
 * Compares the app's version with the remote one at start and, if the remote is newer, fills and
 * shows the offer panel. The skip group starts transparent and a delayed action fades it in; both
 * click handlers hide the panel.
 */
#include "game/home/update_manager.h"

#include "engine/core/log.h"
#include "engine/platform/device_info.h"
#include "engine/platform/link_opener.h"
#include "engine/ui/ui_action.h"
#include "engine/ui/ui_tweens.h"
#include "game/home/data_manager.h"
#include "game/home/update_check.h"
#include "game/services/net/remote_config.h"
#include "game/ultils/action_helper.h"

namespace Spanfolk::Home::HomeUI {

void UpdateManager::Start() {
  const std::string app = engine::DeviceInfo::AppVersion();
  const std::string remote = RemoteConfigManager::Config().data.version_Adr;
  engine::Log("Current ver: " + app + " target ver: " + remote);
  // The flag is static and so outlasts this component. A first-time player returns before it is
  // set, which leaves the check open for a later start in the same run.
  if (hasCheck || GameManager::DataManager::FirstTimePlaying() == 1) return;
  hasCheck = true;
  if (UpdateCheck::Decide(app, remote) == UpdateCheck::Outcome::NeedUpdate) OpenPanel(app, remote);
}

void UpdateManager::OpenPanel(const std::string& appVersion, const std::string& remoteVersion) {
  if (text_currentVersion) text_currentVersion->SetText("Version " + appVersion);
  if (text_UpdateVersion) text_UpdateVersion->SetText("UPDATE VERSION " + remoteVersion);
  // Made transparent before the panel is activated, so the skip control does not flash up with it.
  if (canvasGroup_skipUpdate) canvasGroup_skipUpdate->SetAlpha(0);
  if (panel_updatePanel) panel_updatePanel->SetActive(true);
  StartSequence(Ultils::ActionHelper::StartAction(
      [this] {
        // Runs after the delay, so the reference is tested again at that moment.
        if (canvasGroup_skipUpdate) engine::tweens::FadeGroup(*canvasGroup_skipUpdate, 1, kSkipFade);
      },
      kSkipDelay));
}

void UpdateManager::OnUpdateClick() {
  engine::LinkOpener::Open(engine::LinkOpener::StorePage(engine::DeviceInfo::PackageIdentifier()));
  if (panel_updatePanel) panel_updatePanel->SetActive(false);
}

void UpdateManager::TurnOffPopup() {
  if (panel_updatePanel) panel_updatePanel->SetActive(false);
}

SPANFOLK_REGISTER_COMPONENT(UpdateManager);
SPANFOLK_UI_ACTION(UpdateManager, OnUpdateClick);
SPANFOLK_UI_ACTION(UpdateManager, TurnOffPopup);

}  // namespace Spanfolk::Home::HomeUI
