#pragma once
// Whether the device has a network: some interface other than loopback is up, running, has an address
// and (where the routing table can be read) a route. No packet is sent; like a phone's reachability
// flag this says "a network is there", not "a server answers".
//
// The setting "networkReachability" forces the answer: "auto" (default, ask the system), "reachable"
// or "unreachable"; the environment variable SPANFOLK_NETWORK_REACHABILITY overrides it. Tests force
// it in code with Reachability::Force(true / false) and clear that with Force(std::nullopt).
//
//   if (engine::Reachability::Current() == engine::NetworkReachability::NotReachable) ShowPanel();
#include <optional>
#include <string>
#include <vector>

namespace engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

class Reachability {
 public:
  static NetworkReachability Current();
  static bool IsReachable() { return Current() != NetworkReachability::NotReachable; }
  static void Force(std::optional<bool> reachable);
  // The answer forced in code, if any (so a caller can put it back after forcing its own).
  static std::optional<bool> forced();

  // What the system check decides from, exposed so the rule can be tested without real interfaces.
  struct Interface {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    bool hasAddress = false;  // IPv4, or IPv6 outside the link-local range
  };
  struct Routes {
    bool readable = false;             // the table could be read
    std::vector<std::string> devices;  // interfaces that carry at least one route
  };
  static bool Decide(const std::vector<Interface>& interfaces, const Routes& routes);
  static std::vector<Interface> SystemInterfaces();
  static Routes SystemRoutes();
  // Parses /proc/net/route or /proc/net/ipv6_route text into route-carrying device names.
  static std::vector<std::string> ParseRouteTable(const std::string& text, bool ipv6);
};

}  // namespace engine
