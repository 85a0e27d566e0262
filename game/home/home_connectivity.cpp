#include "game/home/home_connectivity.h"

#include "engine/core/log.h"
#include "engine/net/reachability.h"

namespace Spanfolk::Home::HomeConnectivity {

bool HasNetwork() { return engine::Reachability::IsReachable(); }

// The connectivity panel is not in this build yet; the refusal is at least logged.
void TurnOnPanel() { engine::LogWarning("No network: play needs a connection"); }

}  // namespace Spanfolk::Home::HomeConnectivity
