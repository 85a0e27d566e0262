/*
 * Reports whether a network is reachable and opens the connectivity panel, or logs a warning when
 * no ConnectivityManager instance is there to show it.
 */
#include "game/home/home_connectivity.h"

#include "engine/core/log.h"
#include "engine/net/reachability.h"
#include "game/home/connectivity_manager.h"

namespace Spanfolk::Home::HomeConnectivity {

bool HasNetwork() { return engine::Reachability::IsReachable(); }

void TurnOnPanel() {
  if (GameManager::ConnectivityManager::Instance) GameManager::ConnectivityManager::Instance->TurnOnPanel();
  else engine::LogWarning("No network, and no connectivity panel to say so");
}

}  // namespace Spanfolk::Home::HomeConnectivity
