/*
 * Answers a caller's network check and, when it fails, shows the panel as a side effect. A later
 * successful check does not hide the panel again; that is left to TurnOffPanel, which is
 * registered as a UI action.
 */
#include "game/home/connectivity_manager.h"
#include "game/publish.h"

#include "engine/core/world.h"
#include "engine/net/reachability.h"
#include "engine/ui/ui_action.h"

namespace Spanfolk::Home::GameManager {

void ConnectivityManager::Awake() {
  PublishOrLeave(*this, Instance);
  engine::DontDestroyOnLoad(&gameObject());
}

bool ConnectivityManager::HasInternet() {
  if (engine::Reachability::IsReachable()) return true;
  if (panel_main && !panel_main->activeSelf()) TurnOnPanel();
  return false;
}

void ConnectivityManager::TurnOnPanel() {
  if (panel_main) panel_main->SetActive(true);
}

void ConnectivityManager::TurnOffPanel() {
  if (panel_main) panel_main->SetActive(false);
}

SPANFOLK_REGISTER_COMPONENT(ConnectivityManager);
SPANFOLK_UI_ACTION(ConnectivityManager, TurnOffPanel);

}  // namespace Spanfolk::Home::GameManager
