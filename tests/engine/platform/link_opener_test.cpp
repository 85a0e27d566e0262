/*
 * Checks which links LinkOpener accepts and how it builds store addresses. Recording mode keeps a
 * list of the accepted links, which the first test compares after trying good and bad ones. The
 * store tests set the host and studio name through Settings and compare whole addresses. Recorder
 * and settings are shared by the process, so the fixture clears the list around each test and
 * reloads the settings afterwards.
 */
#include "engine/platform/link_opener.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/settings.h"

namespace {

using engine::LinkOpener;

class LinkOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LinkOpener::SetRecording(true);
    LinkOpener::ClearRecorded();
  }
  void TearDown() override {
    LinkOpener::ClearRecorded();
    // Reloading discards the values that the tests put in with Set.
    engine::Settings::Reload();
  }
};

TEST_F(LinkOpenerTest, OpensOnlyWebAndStoreLinks) {
  // The scheme is matched without regard to case. An allowed scheme is not enough: "https:" with
  // nothing behind it and an address containing a line break are both refused.
  struct Case {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.invalid/page", true},
      {"HTTP://example.invalid", true},
      {"market://details?id=com.example", true},
      {"https:", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"intent://scan#Intent;end", false},
      {"/usr/bin/xterm", false},
      {"", false},
      {"https://example.invalid/\nrm", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new capture for each case, so a warning from an earlier link cannot satisfy this check.
    engine::LogCapture log;
    EXPECT_EQ(LinkOpener::Open(c.url), c.opened);
    if (!c.opened) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, "Link not opened"));
    }
  }
  // Accepted links are kept in call order and exactly as given, with "HTTP" still in capitals; the
  // seven refused ones leave no entry.
  EXPECT_EQ(LinkOpener::Recorded(),
            (std::vector<std::string>{"https://example.invalid/page", "HTTP://example.invalid",
                                      "market://details?id=com.example"}));
}

TEST_F(LinkOpenerTest, StorePageOfAPackage) {
  // The host ends in a slash, and the expected address shows that it is not doubled.
  engine::Settings::Set("storeHost", "https://store.example.invalid/");
  EXPECT_EQ(LinkOpener::StorePage("com.spanfolk.bridges"),
            "https://store.example.invalid/store/apps/details?id=com.spanfolk.bridges");
  // Escaping "&" and "=" keeps the whole name inside the id parameter instead of starting another
  // one.
  EXPECT_EQ(LinkOpener::StorePage("a&b=c"), "https://store.example.invalid/store/apps/details?id=a%26b%3Dc");
}

// Every way to the studio's page (the facade's more-games link, the ad's built-in card, the more-games
// button without a list) builds the same link from the studio's name.
TEST_F(LinkOpenerTest, DeveloperPageOfTheStudio) {
  engine::Settings::Set("storeHost", "https://store.example.invalid/");
  // A space becomes %20 and a real plus %2B, since a bare plus in a query is often read as a
  // space.
  const std::pair<const char*, const char*> cases[] = {{"Spanfolk Games", "Spanfolk%20Games"},
                                                       {"Spanfolk+Games", "Spanfolk%2BGames"},
                                                       {"a&id=b", "a%26id%3Db"}};
  for (auto [name, query] : cases) {
    engine::Settings::Set("developerId", name);
    EXPECT_EQ(LinkOpener::DeveloperPage(), std::string("https://store.example.invalid/store/apps/dev?id=") + query) << name;
  }
}

}  // namespace
