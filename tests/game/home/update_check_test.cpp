/*
 * Pins down how an app version and a remote version lead to an update or to none. Both strings go
 * straight to UpdateCheck::Decide, which needs no world or scene, and the outcome is compared.
 * Text that is not a plain decimal must give Unparsable, while an empty remote version has its own
 * outcome. The same call also writes log lines, which are checked separately.
 */
#include "game/home/update_check.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace {

using Spanfolk::Home::HomeUI::UpdateCheck;
using Outcome = UpdateCheck::Outcome;

TEST(UpdateCheckTest, VersionsCompareAsPlainDecimals) {
  struct Case {
    const char* app;
    const char* remote;
    Outcome outcome;
  } cases[] = {
      {"1.9", "1.10", Outcome::UpToDate},  // 1.10 reads as 1.1
      {"1.2", "1.3", Outcome::NeedUpdate},
      {"1.3", "1.3", Outcome::UpToDate},
      {"1.3", "1.2", Outcome::UpToDate},
      {"1", " 2 ", Outcome::NeedUpdate},
      {"1.2", "", Outcome::NoRemoteVersion},
      {"1.2", "1.2.3", Outcome::Unparsable},
      {"1.2.3", "2", Outcome::Unparsable},
      {"1.2", "1,3", Outcome::Unparsable},
      {"1.2", "new", Outcome::Unparsable},
      {"1.2", "nan", Outcome::Unparsable},
      {"1.2", "inf", Outcome::Unparsable},
      {"1.2", "0x2", Outcome::Unparsable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.app) + " vs " + c.remote);
    EXPECT_EQ(UpdateCheck::Decide(c.app, c.remote), c.outcome);
  }
}

TEST(UpdateCheckTest, LogLines) {
  {
    // Each capture has its own scope, so the first run's "Need update" cannot reach the second
    // run's EXPECT_FALSE.
    engine::LogCapture log;
    UpdateCheck::Decide("1.2", "1.3");
    EXPECT_TRUE(log.Contains("Current ver: 1.2 target ver: 1.3"));
    EXPECT_TRUE(log.Contains("Need update"));
  }
  {
    engine::LogCapture log;
    UpdateCheck::Decide("1.2", "1.2.3");
    EXPECT_TRUE(log.Contains("faile to parse version"));
    EXPECT_FALSE(log.Contains("Need update"));
  }
}

}  // namespace
