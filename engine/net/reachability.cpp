/*
 * Answers whether the device has a network, from a forced value, a setting or the system's own
 * tables, in that order. For the system check, SystemInterfaces and SystemRoutes gather plain data
 * and Decide applies the rule to it without touching the system. The forced value is shared by the
 * whole process and is read anew on each call to Current.
 */
#include "engine/net/reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/settings.h"

namespace engine {

namespace {
std::optional<bool>& Forced() {
  static std::optional<bool> forced;
  return forced;
}

std::string ReadAll(const char* path, bool* ok) {
  std::ifstream in(path);
  *ok = static_cast<bool>(in);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

void Reachability::Force(std::optional<bool> reachable) { Forced() = reachable; }

std::optional<bool> Reachability::forced() { return Forced(); }

NetworkReachability Reachability::Current() {
  std::optional<bool> answer = Forced();
  if (!answer) {
    const std::string mode = Settings::GetString("networkReachability", "auto");
    if (mode == "reachable") answer = true;
    else if (mode == "unreachable") answer = false;
    else if (mode != "auto") {
      // The flag is static, so an unknown mode is logged once per process although Current may be
      // asked often. The answer stays unset and falls through to the system check.
      static bool warned = false;
      if (!warned) LogWarning("Settings: networkReachability \"" + mode + "\" is not auto, reachable or unreachable; using auto");
      warned = true;
    }
  }
  if (!answer) answer = Decide(SystemInterfaces(), SystemRoutes());
  return *answer ? NetworkReachability::ReachableViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

bool Reachability::Decide(const std::vector<Interface>& interfaces, const Routes& routes) {
  for (const Interface& i : interfaces) {
    if (!i.up || !i.running || i.loopback || !i.hasAddress) continue;
    // Without a readable table an address has to be enough. With one, the name must be listed:
    // wlan0 with an address but routes only for eth0 does not count.
    if (!routes.readable) return true;
    if (std::find(routes.devices.begin(), routes.devices.end(), i.name) != routes.devices.end()) return true;
  }
  return false;
}

std::vector<Reachability::Interface> Reachability::SystemInterfaces() {
  std::vector<Interface> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    // getifaddrs gives one entry per address, so an interface with an IPv4 and an IPv6 address
    // comes up several times. Entries are merged by name, and a flag or address seen in one of
    // them stays set.
    auto it = std::find_if(out.begin(), out.end(), [&](const Interface& i) { return i.name == a->ifa_name; });
    if (it == out.end()) {
      out.push_back({a->ifa_name});
      it = out.end() - 1;
    }
    it->up = it->up || (a->ifa_flags & IFF_UP);
    it->running = it->running || (a->ifa_flags & IFF_RUNNING);
    it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
    // An interface without an address has a null ifa_addr; its flags are still recorded above.
    if (!a->ifa_addr) continue;
    if (a->ifa_addr->sa_family == AF_INET) {
      it->hasAddress = true;
    } else if (a->ifa_addr->sa_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
      if (!IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) it->hasAddress = true;
    }
  }
  freeifaddrs(list);
  return out;
}

std::vector<std::string> Reachability::ParseRouteTable(const std::string& text, bool ipv6) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string s; fields >> s;) f.push_back(s);
    if (f.empty()) continue;
    std::string dev;
    if (!ipv6) {
      // "Iface Destination Gateway Flags ..." with a header line.
      if (first) {
        // Only the first non-blank line can be the header, so a later device is never skipped for
        // its name.
        first = false;
        if (f[0] == "Iface") continue;
      }
      dev = f[0];
    } else {
      // dest dest_len src src_len next_hop metric refcnt use flags device
      if (f.size() < 10) continue;
      dev = f[9];
    }
    if (dev.empty() || dev == "lo") continue;
    if (std::find(out.begin(), out.end(), dev) == out.end()) out.push_back(dev);
  }
  return out;
}

Reachability::Routes Reachability::SystemRoutes() {
  Routes r;
  for (bool v6 : {false, true}) {
    bool ok = false;
    const std::string text = ReadAll(v6 ? "/proc/net/ipv6_route" : "/proc/net/route", &ok);
    if (!ok) continue;
    // One table that opens is enough, so a system without IPv6 is still judged by its IPv4 routes.
    r.readable = true;
    for (auto& d : ParseRouteTable(text, v6))
      if (std::find(r.devices.begin(), r.devices.end(), d) == r.devices.end()) r.devices.push_back(d);
  }
  return r;
}

}  // namespace engine
