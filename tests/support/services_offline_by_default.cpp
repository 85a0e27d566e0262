// Every test starts with the service kit quiet: the desktop ad layer unfilled (so screens and flows
// tested elsewhere play as they did before ads existed) and push messaging's "unavailable" error
// counted as said. The cross-promotion downloads are off unless a test asks. The tests of each service
// switch on what they look at.
#include <gtest/gtest.h>

#include "engine/platform/push_messaging.h"
#include "engine/platform/settings.h"
#include "game/services/push_messaging_service.h"

namespace {

class ServicesOfflineListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    engine::Settings::Set("adFillRate", 0);
    PushMessagingService::reportedUnavailable = engine::DependencyStatus::UnavailableMissing;
  }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ServicesOfflineListener);
  return true;
}();

}  // namespace
