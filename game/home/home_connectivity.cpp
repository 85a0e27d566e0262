#include "game/home/home_connectivity.h"

#include "engine/core/log.h"

namespace Spanfolk::Home::HomeConnectivity {

// Until the reachability check and the connectivity panel are in this build, the network counts as
// present.
bool HasNetwork() { return true; }
void TurnOnPanel() { engine::LogWarning("No connectivity panel in this build"); }

}  // namespace Spanfolk::Home::HomeConnectivity
