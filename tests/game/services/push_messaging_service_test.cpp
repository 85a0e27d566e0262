// The push-messaging service object: off with one error line where the service is missing, otherwise
// switched on, with every token and message only logged.
#include "game/services/push_messaging_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace {

// Returns the messages of all captured entries, whatever their type, so that comparing the result
// with a list also fails on an unexpected extra line.
std::vector<std::string> Lines(const engine::LogCapture& log) {
  std::vector<std::string> out;
  for (auto& e : log.entries()) out.push_back(e.message);
  return out;
}

class PushService : public ::testing::Test {
 protected:
  // The last reported answer is static and outlives each World. Without this reset, an error
  // already reported by one test would be suppressed in the next.
  PushService() { PushMessagingService::reportedUnavailable.reset(); }
  PushMessagingService& Make(bool available) {
    // Availability has to be set before the first Step, because that is when the component asks
    // for it.
    push().desktop()->SetAvailable(available);
    auto* s = world.CreateObject("Push")->AddComponent<PushMessagingService>();
    world.Step(1.0f / 60);  // start: the check is asked
    world.Step(1.0f / 60);  // its answer arrives
    return *s;
  }
  engine::PushMessaging& push() { return world.GetSystem<engine::PushMessaging>(); }
  engine::World world;
};

TEST_F(PushService, UnavailableServiceLeavesMessagingOffWithOneErrorLine) {
  engine::LogCapture log;
  PushMessagingService& s = Make(false);
  EXPECT_FALSE(s.isInit);
  ASSERT_EQ(log.entries().size(), 1u) << log.Joined();
  EXPECT_EQ(log.entries()[0].type, engine::LogType::Error);
  EXPECT_NE(log.entries()[0].message.find("UnavailableMissing"), std::string::npos);
  // No handlers and no analytics: after a negative answer the service must not have switched on
  // any part of messaging.
  EXPECT_EQ(push().TokenReceived.size(), 0u);
  EXPECT_EQ(push().MessageReceived.size(), 0u);
  EXPECT_FALSE(push().desktop()->analyticsCollectionEnabled());
}

// Each World has its push layer, but the platform's answer is the process's: later Worlds (a tool's,
// the next scene run) stay quiet about the same answer and speak up about a different one.
TEST_F(PushService, TheUnavailableErrorIsSaidOncePerProcessUnlessTheAnswerChanges) {
  engine::LogCapture log;
  // Runs the service in a World of its own and returns how many errors it logged. The optional
  // prepare step comes before the component is created, so a replaced backend is in place when the
  // check is asked.
  auto errorsAfter = [&](std::function<void(engine::World&)> prepare) {
    log.Clear();
    engine::World other;
    if (prepare) prepare(other);
    auto* s = other.CreateObject("Push")->AddComponent<PushMessagingService>();
    other.Step(1.0f / 60);
    other.Step(1.0f / 60);
    EXPECT_FALSE(s->isInit);
    size_t n = 0;
    // The comparison yields 0 or 1, so the sum counts the entries of type Error.
    for (auto& e : log.entries()) n += e.type == engine::LogType::Error;
    other.Quit();
    return n;
  };
  // The four calls should give 1, 0, 1, 0: a new answer is reported, its repeat in another World
  // is not, a different answer is reported again, and its repeat is not.
  EXPECT_EQ(errorsAfter(nullptr), 1u);
  EXPECT_EQ(errorsAfter(nullptr), 0u);
  // A backend that answers UnavailableDisabled directly inside the check call. The desktop one
  // gives UnavailableMissing, so this supplies the changed answer.
  struct Disabled : engine::PushBackend {
    Sink sink;
    void Attach(Sink s) override { sink = std::move(s); }
    void CheckAndFixDependencies() override {
      // The callback is tested first because calling an empty std::function throws.
      if (sink.dependencies) sink.dependencies(engine::DependencyStatus::UnavailableDisabled);
    }
    void SetAnalyticsCollectionEnabled(bool) override {}
    void SetTokenRegistrationOnInitEnabled(bool) override {}
  };
  auto disabled = [](engine::World& w) { w.GetSystem<engine::PushMessaging>().UseBackend(std::make_unique<Disabled>()); };
  EXPECT_EQ(errorsAfter(disabled), 1u);
  // The log still holds the lines of the previous call, as errorsAfter clears it only when it
  // starts.
  EXPECT_TRUE(log.Contains("UnavailableDisabled"));
  EXPECT_EQ(errorsAfter(disabled), 0u);
}

TEST_F(PushService, AvailableServiceIsSwitchedOnAndLogsTokensWithoutTheToken) {
  engine::LogCapture log;
  PushMessagingService& s = Make(true);
  EXPECT_TRUE(s.isInit);
  EXPECT_TRUE(push().desktop()->analyticsCollectionEnabled());
  EXPECT_TRUE(push().desktop()->tokenRegistrationOnInitEnabled());
  EXPECT_TRUE(log.Contains("Push messaging initialized"));
  // Removes the start-up lines, so the comparison below sees only what the token caused.
  log.Clear();
  push().desktop()->Deliver(engine::PushToken{"sender", "secret-token-123"});
  world.Step(1.0f / 60);
  // One line with exactly this text proves that the token's value was not logged in any form.
  EXPECT_EQ(Lines(log), std::vector<std::string>{"Received a push registration token"});
}

TEST_F(PushService, MessagesAreLoggedLineByLine) {
  PushMessagingService& s = Make(true);
  ASSERT_TRUE(s.isInit);
  struct Case {
    engine::PushMessage message;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  // All parts are present here, which fixes the order of the lines: header, title, body, sender,
  // link, then the data entries indented by two spaces.
  cases.push_back({{engine::PushNotification{"Hi", "New level"}, "studio", std::string("https://x.test/a"),
                    {{"a", "1"}, {"b", "2"}}},
                   {"Received a new message", "title: Hi", "body: New level", "from: studio", "link: https://x.test/a",
                    "data:", "  a: 1", "  b: 2"}});
  // Absent parts produce no line. An empty sender counts as absent, but the next case shows that a
  // notification with an empty body still logs "body: ".
  cases.push_back({{std::nullopt, "", std::nullopt, {}}, {"Received a new message"}});
  // Outside text cannot start a log line of its own.
  cases.push_back({{engine::PushNotification{"two\nlines", ""}, "", std::nullopt, {}},
                   {"Received a new message", "title: two\\nlines", "body: "}});
  for (auto& c : cases) {
    engine::LogCapture log;
    push().desktop()->Deliver(c.message);
    world.Step(1.0f / 60);
    EXPECT_EQ(Lines(log), c.lines);
  }

  engine::PushMessage many;
  // 100 entries, well above the logging limit. Starting at 1000 keeps all keys equally long, so
  // alphabetical and numeric order agree.
  for (int i = 0; i < 100; ++i) many.data["k" + std::to_string(1000 + i)] = "v";
  engine::LogCapture log;
  push().desktop()->Deliver(many);
  world.Step(1.0f / 60);
  // The header, "data:", the first entries and one line for the rest.
  ASSERT_EQ(log.entries().size(), 2 + PushMessagingService::kMaxLoggedData + 1);
  // 100 entries minus the 68 left over means that 32 are logged one by one, so the whole message
  // takes 2 + 32 + 1 = 35 lines.
  EXPECT_EQ(log.entries().back().message, "  ... 68 more entries");
}

TEST_F(PushService, DestroyedServiceUnsubscribesAndASecondOneRemovesItself) {
  PushMessagingService& s = Make(true);
  EXPECT_EQ(push().MessageReceived.size(), 1u);
  auto* second = world.CreateObject("Push2")->AddComponent<PushMessagingService>();
  // A Ref is needed because the second object destroys itself during the next frames, and a raw
  // pointer would then dangle. The Ref reads as false instead.
  engine::Ref<engine::SceneObject> secondObj(&second->gameObject());
  world.Step(1.0f / 60);
  world.Step(1.0f / 60);
  EXPECT_FALSE(secondObj);
  EXPECT_EQ(PushMessagingService::current.get(), &s);
  // Still one handler, so a message is not logged twice after the second service has come and
  // gone.
  EXPECT_EQ(push().MessageReceived.size(), 1u);

  world.DestroyImmediate(&s.gameObject());
  EXPECT_EQ(push().MessageReceived.size(), 0u);
  EXPECT_EQ(push().TokenReceived.size(), 0u);
}

}  // namespace
