// Every test starts with the desktop ad layer unfilled, so screens and flows tested elsewhere play as
// they did before ads existed; the ad tests fill it on purpose.
#include <gtest/gtest.h>

#include "engine/platform/settings.h"

namespace {

class AdsOffListener : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { engine::Settings::Set("adFillRate", 0); }
};

[[maybe_unused]] const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new AdsOffListener);
  return true;
}();

}  // namespace
