#pragma once
// The home screen's view of the network: reachability and the no-connection panel.
namespace Spanfolk::Home::HomeConnectivity {

bool HasNetwork();
void TurnOnPanel();

}  // namespace Spanfolk::Home::HomeConnectivity
