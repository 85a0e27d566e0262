#pragma once
// The analytics and remote-configuration clients against a loopback server: a fresh data folder, the
// settings pointed at the server, secrets set, a clean client, and a World to run the sender in.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/net/redact.h"
#include "engine/platform/device_info.h"
#include "engine/platform/settings.h"
#include "game/services/net/net_manager.h"
#include "game/services/net/net_monobehavior.h"
#include "game/services/net/remote_config.h"
#include "support/loopback_server.h"
#include "test_support.h"

namespace test_support {

inline constexpr const char* kAccessKey = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
inline constexpr const char* kApiKey = "Qw3Er5Ty7Ui9Op1As3Df5Gh7Jk9Lz2Xc";
inline constexpr const char* kPackage = "com.spanfolk.bridges";

class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Settings::Reload();
    PointAt(server.Url(""));
    engine::Settings::Set("packageIdentifier", kPackage);
    engine::Settings::Set("environment", "RELEASED");
    engine::Settings::Set("gameUris", {{kPackage, server.Url("/")}, {"com.spanfolk.other", server.Url("/other")}});
    engine::Settings::SetAccessKey(kAccessKey);
    engine::Settings::SetApiKey(kPackage, kApiKey);
    engine::DeviceInfo::SetRegionOverride("AT");
    engine::DeviceInfo::SetTimeZoneOverride("Europe/Vienna");
    VoloNetWork::NetManager::Instance() = VoloNetWork::NetManager();
    VoloNetWork::NetManager::OnCallback.Clear();
    RemoteConfigManager::Forget();
  }

  void TearDown() override {
    world.reset();
    VoloNetWork::NetManager::OnCallback.Clear();
    VoloNetWork::NetManager::Instance() = VoloNetWork::NetManager();
    RemoteConfigManager::Forget();
    engine::DeviceInfo::SetRegionOverride(std::nullopt);
    engine::DeviceInfo::SetTimeZoneOverride(std::nullopt);
    engine::ClearSecrets();
    engine::Settings::Reload();
  }

  static void PointAt(const std::string& remoteApiHost) { engine::Settings::Set("remoteApiHost", remoteApiHost); }

  // A World with the sender; its start (the client's start-up) runs in the first frame. The time-out
  // is generous so a loaded machine (sanitizers, parallel tests) cannot fail a request that should
  // succeed; tests of time-outs pass their own.
  NetMonobehavior& MakeSender(float timeoutSeconds = 5.0f) {
    world = std::make_unique<engine::World>();
    auto* sender = world->CreateObject("Net")->AddComponent<NetMonobehavior>();
    sender->timeoutSeconds = timeoutSeconds;
    return *sender;
  }

  // Steps frames until every sequence (every request of the sender) has ended.
  void RunRequests() {
    world->Step(1.0f / 60.0f);
    ASSERT_TRUE(StepUntil(*world, [&] { return world->runningSequenceCount() == 0; }));
  }

  static std::string Refused() { return "http://127.0.0.1:" + std::to_string(RefusingPort()); }

  test_support::TempDataFolder data;
  LoopbackServer server{std::chrono::milliseconds(2000)};
  std::unique_ptr<engine::World> world;
};

// No line of the log may show a secret.
inline void ExpectNoSecret(const engine::LogCapture& log) {
  for (auto& e : log.entries()) {
    EXPECT_EQ(e.message.find(kAccessKey), std::string::npos) << e.message;
    EXPECT_EQ(e.message.find(kApiKey), std::string::npos) << e.message;
  }
}

}  // namespace test_support
