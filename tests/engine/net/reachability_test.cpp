// Reachability: the rule over interfaces and routes, the route tables' two formats, the forcing setting.
#include <gtest/gtest.h>

#include "engine/net/reachability.h"
#include "engine/platform/settings.h"

namespace {

using engine::Reachability;
using Iface = Reachability::Interface;

TEST(Reachability, NeedsAnUpInterfaceOtherThanLoopbackWithAnAddressAndARoute) {
  // The third flag marks loopback and the last one an address; the down interface has an address
  // but both leading flags off.
  const Iface lo{"lo", true, true, true, true};
  const Iface eth{"eth0", true, true, false, true};
  const Iface down{"eth0", false, false, false, true};
  const Iface bare{"wlan0", true, true, false, false};
  // The first member tells whether a route table could be read. Read and empty means no route,
  // while unreadable leaves the addresses to decide.
  const Reachability::Routes none{true, {}};
  const Reachability::Routes viaEth{true, {"eth0"}};
  const Reachability::Routes unreadable{false, {}};
  struct Case {
    std::vector<Iface> ifaces;
    Reachability::Routes routes;
    bool reachable;
  };
  const Case cases[] = {
      {{lo}, viaEth, false},           // loopback only
      {{lo, eth}, viaEth, true},
      {{lo, eth}, none, false},         // up with an address but no route
      {{lo, eth}, unreadable, true},    // no table to read: the address decides
      {{lo, down}, viaEth, false},
      {{lo, bare}, {true, {"wlan0"}}, false},  // no address yet
      {{}, unreadable, false},
  };
  // The rows have no name, so a failure reports its index, counted from 0.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Reachability::Decide(cases[i].ifaces, cases[i].routes), cases[i].reachable) << "case " << i;
}

TEST(Reachability, ReadsBothRouteTableFormats) {
  const std::string v4 =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "eth0\t00000000\t010011AC\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth0\t000011AC\t00000000\t0001\t0\t0\t0\t0000FFFF\t0\t0\t0\n"
      "lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n";
  // The heading row is skipped, eth0 comes back once for its two rows, and lo is left out.
  EXPECT_EQ(Reachability::ParseRouteTable(v4, false), std::vector<std::string>{"eth0"});
  // This format has no heading and puts the name last, so the second argument has to say which one
  // is being read.
  const std::string v6 =
      "00000000000000000000000000000001 80 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000000 00000001 00000000 00200001       lo\n"
      "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 00000000000000000000000000000000 "
      "00000100 00000001 00000000 00000001    wlan0\n";
  EXPECT_EQ(Reachability::ParseRouteTable(v6, true), std::vector<std::string>{"wlan0"});
  EXPECT_TRUE(Reachability::ParseRouteTable("", false).empty());
}

TEST(Reachability, TheSettingAndTheTestSwitchForceEitherAnswer) {
  engine::Settings::Set("networkReachability", "unreachable");
  EXPECT_FALSE(Reachability::IsReachable());
  engine::Settings::Set("networkReachability", "reachable");
  EXPECT_TRUE(Reachability::IsReachable());
  // The switch wins over the setting, which still says reachable; nullopt takes it away and the
  // setting counts again.
  Reachability::Force(false);
  EXPECT_EQ(Reachability::Current(), engine::NetworkReachability::NotReachable);
  Reachability::Force(std::nullopt);
  EXPECT_TRUE(Reachability::IsReachable());
  // Settings are reached through static calls and outlive the test, so a forced answer left here
  // would carry over to later tests.
  engine::Settings::Set("networkReachability", "auto");
}

}  // namespace
