// The headless mini-game player: the same script gives the same line twice in one process, bad input
// exits 2 with the reason in the line, and every mini-game number is reached from its bridge level.
#include "game/minigame/development/headless_minigame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/gameplay/development/headless_player.h"
#include "game/minigame/level_loader.h"
#include "support/temp_dir.h"

namespace {

using namespace Spanfolk::MiniGame::Development;

constexpr int kMaxMinigameTemplate = 9;

std::string Shipped(int n) {
  return (engine::AssetStore::Root() / "Solutions" / ("Minigame" + std::to_string(n) + ".json")).string();
}

TEST(HeadlessMinigame, TheSameScriptGivesTheSameLineTwice) {
  std::ostringstream first, second;
  ASSERT_EQ(RunMinigameHeadless(2, Shipped(2), false, first), 0) << first.str();
  ASSERT_EQ(RunMinigameHeadless(2, Shipped(2), false, second), 0) << second.str();
  EXPECT_EQ(first.str(), second.str());
  // The blasts of the first run are not counted again in the second.
  EXPECT_NE(second.str().find("\"blasts\":7"), std::string::npos) << second.str();
}

TEST(HeadlessMinigame, EveryMinigameNumberIsReachedFromItsBridgeLevel) {
  for (int n = 1; n <= 12; ++n)
    EXPECT_EQ(Spanfolk::MiniGame::LevelLoader::MinigameNumber(LevelBeforeMinigame(n)), n) << n;
}

struct BadRun {
  int minigame;
  const char* script;  // file contents; null: no file at all
  const char* reason;
};

void PrintTo(const BadRun& r, std::ostream* os) { *os << r.minigame << " " << (r.script ? r.script : "(no file)"); }

class HeadlessMinigameRefuses : public ::testing::TestWithParam<BadRun> {};

TEST_P(HeadlessMinigameRefuses, WithExitTwoAndTheReason) {
  test_support::TempDir dir("minigame-script");
  const std::string path = (dir.path() / "script.json").string();
  if (GetParam().script) std::ofstream(path) << GetParam().script;
  engine::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(RunMinigameHeadless(GetParam().minigame, path, false, out), 2);
  EXPECT_NE(out.str().find("\"error\":"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find(GetParam().reason), std::string::npos) << out.str();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, GetParam().reason)) << log.Joined();
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, HeadlessMinigameRefuses,
    ::testing::Values(BadRun{1, "not json", "not JSON"}, BadRun{1, nullptr, "cannot read"},
                      BadRun{1, R"({"steps": [{"at": 1, "tap": [0, 1e999]}]})", "overflow"},
                      BadRun{1, R"({"steps": [{"at": 2, "tap": [0, 0]}, {"at": 1, "tap": [0, 0]}]})", "out of order"},
                      BadRun{1, R"({"minigame": 3})", "the script is for mini-game 3"},
                      BadRun{99, "{}", "Minigame/Minigame99"}, BadRun{0, "{}", "no mini-game 0"}));

TEST(HeadlessMinigame, WithoutInputNothingIsWonAndTheRecordStaysOnTheMinigame) {
  std::ostringstream out;
  EXPECT_EQ(RunMinigameHeadless(1, std::nullopt, false, out), 1);
  EXPECT_NE(out.str().find("\"won\":false"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"cart\":0"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("\"NextLevelToLoad\":\"mode_minigame\""), std::string::npos) << out.str();
}

// A level that only its script's exact pour can win would be lost by players: each shipped mini-game
// is won by its script whatever the pour's random pushes, and its template loads without an error line.
TEST(HeadlessMinigame, EveryShippedMinigameIsWonByItsScriptWhateverThePour) {
  engine::LogCapture log;
  int played = 0;
  // The mini-game stops lie at fixed places on the home road, so templates need not be numbered without
  // gaps while the levels before them are being written.
  for (int n = 1; n <= kMaxMinigameTemplate; ++n) {
    if (!std::filesystem::exists(engine::AssetStore::Root() / "Resources" / "Minigame" / ("Minigame" + std::to_string(n) + ".json")))
      continue;
    ++played;
    std::string why;
    auto script = MinigameScript::Load(Shipped(n), &why);
    ASSERT_TRUE(script) << why;
    for (uint32_t seed : {11u, 22u, 33u, 44u}) {
      Spanfolk::Gameplay::Development::ScratchDataFolder data;
      engine::World world(std::make_unique<engine::ManualClock>());
      world.SeedRandom(seed);
      MinigamePlayer player(world);
      const MinigameResult r = player.Play(n, *script);
      EXPECT_TRUE(r.won) << "mini-game " << n << ", seed " << seed << ": " << ToJsonLine(r);
      world.Quit();
    }
  }
  EXPECT_GE(played, 3);
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "")) << log.Joined();
  EXPECT_FALSE(log.Contains(engine::LogType::Warning, "")) << log.Joined();
}

}  // namespace
