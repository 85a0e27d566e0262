// The game's command line without a window: a headless play (a level's, a mini-game's) with a screenshot, and the
// window mode on a machine without a display, which says so and plays the level's solution headless instead.
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/render/webp_animation.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(SPANFOLK_TEST_BINARY_DIR) / "spanfolk-bridges";
const fs::path kSolutions = fs::path(SPANFOLK_ASSET_DIR) / "Solutions";

// The game exits 0 after a won play and leaves a 720 x 1280 PNG at `shot`.
void ExpectWonWithA720x1280Frame(test_support::Child& game, const fs::path& log, const fs::path& shot) {
  ASSERT_EQ(game.Wait(120), 0) << test_support::Slurp(log);
  EXPECT_NE(test_support::Slurp(log).find("\"won\":true"), std::string::npos);
  SDL_Surface* png = IMG_Load(shot.c_str());
  ASSERT_TRUE(png) << IMG_GetError();
  EXPECT_EQ(png->w, 720);
  EXPECT_EQ(png->h, 1280);
  SDL_FreeSurface(png);
}

TEST(Cli, HeadlessPlayWritesTheFrameAtTheAskedGameTime) {
  test_support::TempDir dir("cli");
  const fs::path shot = dir.path() / "level2.png", log = dir.path() / "out.log";
  test_support::Child game({kGame.string(), "--headless", "--level", "2", "--solution", (kSolutions / "Level2.json").string(),
                            "--screenshot", shot.string(), "--at", "2.5"},
                           {}, log);
  ASSERT_NO_FATAL_FAILURE(ExpectWonWithA720x1280Frame(game, log, shot));

  // A place it cannot write: one error line and a failing status.
  const fs::path bad = dir.path() / "missing-folder" / "x.png";
  test_support::Child refused({kGame.string(), "--headless", "--level", "1", "--screenshot", bad.string()}, {}, log);
  EXPECT_EQ(refused.Wait(120), 2);
  EXPECT_NE(test_support::Slurp(log).find("cannot write"), std::string::npos);
  EXPECT_FALSE(fs::exists(bad));
}

TEST(Cli, WithoutADisplayTheWindowModeSaysSoAndPlaysTheSolutionHeadless) {
  test_support::TempDir dir("cli");
  const fs::path log = dir.path() / "out.log";
  // X11 asked for with no X server: what a desktop without a display looks like to SDL, whatever
  // other video drivers this machine might offer.
  test_support::Child game({kGame.string(), "--level", "1"}, {"SDL_VIDEODRIVER=x11"}, log,
                           {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
  ASSERT_EQ(game.Wait(120), 0) << test_support::Slurp(log);
  const std::string out = test_support::Slurp(log);
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  EXPECT_NE(out.find("playing level 1's solution headless"), std::string::npos) << out;
  EXPECT_NE(out.find("\"won\":true"), std::string::npos) << out;
}

// A level argument that is not a level: exit 2, one error line, and still the JSON line with the reason.
TEST(Cli, HeadlessPlayWithABadLevelPrintsItsLineWithTheError) {
  test_support::TempDir dir("cli");
  const fs::path log = dir.path() / "out.log";
  for (const std::string& level : std::vector<std::string>{"0", "-1", "abc", "4294967298", std::string(5000, '7')}) {
    SCOPED_TRACE(level.substr(0, 20));
    test_support::Child game({kGame.string(), "--headless", "--level", level}, {}, log);
    ASSERT_EQ(game.Wait(60), 2) << test_support::Slurp(log);
    const std::string out = test_support::Slurp(log);
    const size_t at = out.find("{\"level\"");
    ASSERT_NE(at, std::string::npos) << out;
    const auto line = nlohmann::json::parse(out.substr(at, out.find('\n', at) - at), nullptr, false);
    ASSERT_TRUE(line.is_object()) << out;
    EXPECT_NE(line.value("error", "").find("--level takes a level number"), std::string::npos) << out;
    EXPECT_LT(out.size(), 1000u) << "the argument is echoed only in part";
    }
  }

TEST(Cli, HeadlessMinigameWritesItsFrameAndRefusesMixedOptions) {
  test_support::TempDir dir("cli");
  const fs::path shot = dir.path() / "minigame2.png", log = dir.path() / "out.log";
  test_support::Child game({kGame.string(), "--headless", "--minigame", "2", "--script",
                            (kSolutions / "Minigame2.json").string(), "--screenshot", shot.string(), "--at", "7"},
                           {}, log);
  ASSERT_NO_FATAL_FAILURE(ExpectWonWithA720x1280Frame(game, log, shot));

  for (std::vector<std::string> args : {std::vector<std::string>{"--headless", "--minigame", "1", "--level", "3"},
                                        {"--minigame", "1"},
                                        {"--headless", "--script", (kSolutions / "Minigame1.json").string()},
                                        {"--headless", "--minigame", "1.5"}}) {
    args.insert(args.begin(), kGame.string());
    test_support::Child refused(args, {}, log);
    EXPECT_EQ(refused.Wait(120), 2) << args[1] << " " << args[2];
  }
}

// A recorded run: an animated WebP at the asked size and rate; bad values and unwritable paths are
// refused with exit 2 before anything plays.
TEST(Cli, HeadlessRecordWritesTheRunAsAnAnimatedWebP) {
  test_support::TempDir dir("cli");
  const fs::path out = dir.path() / "level1.webp", log = dir.path() / "out.log";
  const std::string solution = (kSolutions / "Level1.json").string();
  test_support::Child game({kGame.string(), "--headless", "--level", "1", "--solution", solution, "--record", out.string(),
                            "--size", "180x320", "--fps", "10"},
                           {}, log);
  ASSERT_EQ(game.Wait(120), 0) << test_support::Slurp(log);
  EXPECT_NE(test_support::Slurp(log).find("\"won\":true"), std::string::npos);
  std::string why;
  auto anim = engine::DecodeWebPAnimation(out.string(), &why);
  ASSERT_TRUE(anim) << why;
  EXPECT_EQ(anim->width, 180);
  EXPECT_EQ(anim->height, 320);
  ASSERT_GT(anim->frames.size(), 20u) << "the placing, the walk and a moment after, at 10 a second";
  EXPECT_EQ(anim->timestamps[1] - anim->timestamps[0], 100);
  EXPECT_NE(anim->frames.front(), anim->frames.back()) << "the picture moves";

  struct Bad {
    std::vector<std::string> extra;
    const char* says;
  };
  const Bad bad[] = {
      {{"--record", (dir.path() / "no-folder" / "x.webp").string()}, "cannot write"},
      {{"--record", (dir.path() / "x.webp").string(), "--size", "0x640"}, "--size"},
      {{"--record", (dir.path() / "x.webp").string(), "--size", "4097x640"}, "size must be"},
      {{"--record", (dir.path() / "x.webp").string(), "--fps", "0"}, "--fps"},
      {{"--record", (dir.path() / "x.webp").string(), "--fps", "61"}, "frame rate must be"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.says);
    std::vector<std::string> args{kGame.string(), "--headless", "--level", "1", "--solution", solution};
    args.insert(args.end(), b.extra.begin(), b.extra.end());
    test_support::Child refused(args, {}, log);
    ASSERT_EQ(refused.Wait(120), 2) << test_support::Slurp(log);
    const std::string text = test_support::Slurp(log);
    EXPECT_NE(text.find(b.says), std::string::npos) << text;
    EXPECT_EQ(text.find("\"won\""), std::string::npos) << "refused before anything plays";
  }
  EXPECT_FALSE(fs::exists(dir.path() / "x.webp"));
}

}  // namespace
