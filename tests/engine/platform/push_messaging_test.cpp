// The push layer: on desktop the check answers "unavailable"; whatever the service reports, from any
// thread, reaches game code on the main thread at the start of a frame.
#include "engine/platform/push_messaging.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using engine::DependencyStatus;
using engine::PushMessaging;

namespace {

TEST(PushMessaging, DesktopAnswersUnavailableAtTheStartOfTheNextFrame) {
  engine::World world;
  auto& push = world.GetSystem<PushMessaging>();
  std::optional<DependencyStatus> got;
  push.CheckAndFixDependenciesAsync([&](DependencyStatus s) { got = s; });
  EXPECT_FALSE(got.has_value());  // never inside the call
  world.Step(1.0f / 60);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, DependencyStatus::UnavailableMissing);
  EXPECT_STREQ(engine::DependencyStatusName(*got), "UnavailableMissing");
}

TEST(PushMessaging, TokensAndMessagesFromAnotherThreadArriveOnTheMainThreadInOrder) {
  engine::World world;
  auto& push = world.GetSystem<PushMessaging>();
  push.desktop()->SetAvailable(true);
  std::optional<DependencyStatus> got;
  push.CheckAndFixDependenciesAsync([&](DependencyStatus s) { got = s; });
  world.Step(1.0f / 60);
  EXPECT_EQ(got, DependencyStatus::Available);

  const auto main = std::this_thread::get_id();
  std::vector<std::string> seen;
  bool offMain = false;
  int owner = 0;
  push.TokenReceived.Subscribe(&owner, [&](const engine::PushToken& t) {
    offMain |= std::this_thread::get_id() != main;
    seen.push_back("token " + t.token);
  });
  push.MessageReceived.Subscribe(&owner, [&](const engine::PushMessage& m) {
    offMain |= std::this_thread::get_id() != main;
    seen.push_back("message " + m.from);
  });
  std::thread service([&] {
    push.desktop()->Deliver(engine::PushToken{"sender", "t-1"});
    push.desktop()->Deliver(engine::PushMessage{std::nullopt, "studio", std::nullopt, {}});
  });
  service.join();
  EXPECT_TRUE(seen.empty());  // not before the frame starts
  world.Step(1.0f / 60);
  EXPECT_FALSE(offMain);
  EXPECT_EQ(seen, (std::vector<std::string>{"token t-1", "message studio"}));
}

}  // namespace
