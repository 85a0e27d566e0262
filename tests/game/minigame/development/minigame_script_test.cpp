// The mini-game script format: what a valid script means, and every kind of bad input refused with
// its reason.
#include "game/minigame/development/minigame_script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace {

using Spanfolk::MiniGame::Development::MinigameScript;

// The top-level "points" holds for the steps that name none; the third step overrides it for
// itself alone.
TEST(MinigameScript, ReadsTapsAndDragsWithTheirTimesAndSpaces) {
  std::string why;
  auto s = MinigameScript::Parse(R"({"minigame": 2, "seconds": 12, "points": "world", "steps": [
      {"at": 0.5, "tap": [1.5, -2]},
      {"at": 1, "drag": [[0, 3, 0.1], [0, 1, 0.1], [2, 1, 0.9]]},
      {"at": 2.5, "tap": [360, 640], "points": "screen"}]})",
                                 &why);
  ASSERT_TRUE(s) << why;
  EXPECT_EQ(s->minigame, 2);
  EXPECT_FLOAT_EQ(s->seconds, 12);
  ASSERT_EQ(s->steps.size(), 3u);
  EXPECT_TRUE(s->steps[0].tap);
  // at(0) throws on an empty list, which fails the test, where [0] would be undefined behaviour.
  EXPECT_EQ(s->steps[0].points.at(0).at, glm::vec2(1.5f, -2));
  EXPECT_FLOAT_EQ(s->steps[0].start(), 0.5f);
  EXPECT_FALSE(s->steps[1].tap);
  ASSERT_EQ(s->steps[1].points.size(), 3u);
  EXPECT_FLOAT_EQ(s->steps[1].start(), 1.1f);  // drag times are after the step's "at"
  // The step's "at" plus the time of its last point: 1 + 0.9.
  EXPECT_FLOAT_EQ(s->steps[1].end(), 1.9f);
  EXPECT_EQ(s->steps[1].points[2].at, glm::vec2(2, 1));
  EXPECT_FALSE(s->steps[1].screen);
  EXPECT_TRUE(s->steps[2].screen);
}

// The null second argument shows that a caller may leave out the reason, at least when parsing
// succeeds.
TEST(MinigameScript, AnEmptyObjectPlaysNothingForTheDefaultTime) {
  auto s = MinigameScript::Parse("{}", nullptr);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->steps.empty());
  // 0 stands for a script that names no mini-game. Writing 0 in the script is refused, as one of
  // the bad cases below shows.
  EXPECT_EQ(s->minigame, 0);
  EXPECT_FLOAT_EQ(s->seconds, MinigameScript::kDefaultSeconds);
}

struct BadCase {
  const char* text;
  const char* reason;  // a part of the reason given
};

// GoogleTest finds this by argument-dependent lookup and prints the script text for a failing case
// instead of the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.text; }

class MinigameScriptRefuses : public ::testing::TestWithParam<BadCase> {};

// Matching a part of the reason makes sure that each input is refused for its own fault and not
// for some other one, and leaves the rest of the wording free to change.
TEST_P(MinigameScriptRefuses, WithTheReason) {
  std::string why;
  EXPECT_FALSE(MinigameScript::Parse(GetParam().text, &why)) << GetParam().text;
  EXPECT_NE(why.find(GetParam().reason), std::string::npos) << "reason: " << why;
}

// Steps may neither overlap nor share a time. A drag at 1 whose last point has time 2 runs until
// 3, so a tap at 2 is out of order; two taps at 1 are refused as well. Size has two separate
// limits: 1e999 does not fit a double and overflows, while 1e7 can be read but is out of reach. A
// step must also end within "seconds", so a tap at 6 in a 5-second script is refused.
INSTANTIATE_TEST_SUITE_P(
    BadInput, MinigameScriptRefuses,
    ::testing::Values(
        BadCase{"", "not JSON"}, BadCase{"{\"steps\": [", "not JSON"}, BadCase{"[1, 2]", "not a JSON object"},
        BadCase{R"({"steps": [{"at": NaN, "tap": [0, 0]}]})", "not JSON"},
        BadCase{R"({"steps": [{"at": 1, "tap": [1e999, 0]}]})", "overflow"},
        BadCase{R"({"steps": [{"at": 1, "drag": [[0, 0, 0], [0, -1e400, 0.2]]}]})", "overflow"},
        BadCase{R"({"steps": [{"at": 1, "tap": ["a", 0]}]})", "not a number"},
        BadCase{R"({"steps": [{"at": 1, "tap": [0, 1e7]}]})", "out of reach"},
        BadCase{R"({"steps": [{"at": 1, "tap": [0]}]})", "is not [x, y]"},
        BadCase{R"({"steps": [{"at": 1, "drag": [[0, 0]]}]})", "is not [x, y, t]"},
        BadCase{R"({"steps": [{"at": 1, "drag": []}]})", "not a list"},
        BadCase{R"({"steps": [{"at": 2, "tap": [0, 0]}, {"at": 1, "tap": [0, 0]}]})", "out of order"},
        BadCase{R"({"steps": [{"at": 1, "tap": [0, 0]}, {"at": 1, "tap": [1, 0]}]})", "out of order"},
        BadCase{R"({"steps": [{"at": 1, "drag": [[0, 0, 0], [0, 1, 2]]}, {"at": 2, "tap": [0, 0]}]})",
                "out of order"},
        BadCase{R"({"steps": [{"at": 1, "drag": [[0, 0, 0.5], [0, 1, 0.2]]}]})", "out of order"},
        BadCase{R"({"steps": [{"at": 1, "drag": [[0, 0, -0.1], [0, 1, 0.2]]}]})", "negative"},
        BadCase{R"({"steps": [{"at": -1, "tap": [0, 0]}]})", "out of range"},
        BadCase{R"({"steps": [{"tap": [0, 0]}]})", "no \"at\""},
        BadCase{R"({"steps": [{"at": 1}]})", "one of \"tap\" or \"drag\""},
        BadCase{R"({"steps": [{"at": 1, "tap": [0, 0], "drag": [[0, 0, 0]]}]})", "one of \"tap\" or \"drag\""},
        BadCase{R"({"steps": [{"at": 1, "tap": [0, 0], "hold": 2}]})", "unknown field \"hold\""},
        BadCase{R"({"step": []})", "unknown field \"step\""}, BadCase{R"({"steps": {}})", "not a list"},
        BadCase{R"({"steps": [3]})", "not an object"}, BadCase{R"({"points": "pixels"})", "neither"},
        BadCase{R"({"minigame": 1.5})", "mini-game number"}, BadCase{R"({"minigame": 0})", "mini-game number"},
        BadCase{R"({"seconds": 0})", "above 0"}, BadCase{R"({"seconds": 1e9})", "above 0"},
        BadCase{R"({"seconds": 5, "steps": [{"at": 6, "tap": [0, 0]}]})", "ends after"}));

TEST(MinigameScript, AFileTooLargeIsRefusedUnread) {
  test_support::TempDir dir("minigame-script");
  const auto path = dir.path() / "huge.json";
  {
    // The inner scope closes the stream, so the whole text is on disk before Load opens the file.
    std::ofstream out(path);
    // The size is kMaxFileBytes + 2. Since the content would parse, only the size can be the
    // reason for refusing it.
    out << std::string(MinigameScript::kMaxFileBytes, ' ') << "{}";  // valid JSON, only too large
  }
  std::string why;
  EXPECT_FALSE(MinigameScript::Load(path.string(), &why));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
}

}  // namespace
