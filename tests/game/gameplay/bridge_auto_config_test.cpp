// The anchor batch tool on copies of the shipped templates: what a dry run prints, that a rewrite
// touches only the values it sets, that running it twice changes nothing more, and that a file it
// cannot parse is reported and left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/development/bridge_auto_config.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps line endings as they are on disk, so comparing two results compares the files
// byte for byte. A file that cannot be opened gives an empty string rather than a failure.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream b;
  b << in.rdbuf();
  return b.str();
}

// Adds each comparison as 0 or 1, so warnings and plain messages in the capture count for nothing.
size_t Errors(const engine::LogCapture& log) {
  size_t n = 0;
  for (auto& e : log.entries()) n += e.type == engine::LogType::Error;
  return n;
}

class BridgeAutoConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, so a rewrite in one test cannot reach the next or the shipped files.
    // overwrite_existing lets the copy replace whatever the helper has already put there.
    fs::copy(shipped / "Resources", assets.root() / "Resources", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    level = assets.root() / "Resources/Level/Level5.json";
    stage = assets.root() / "Resources/Stage/TestStage.json";
  }
  // Members are initialised in declaration order, so the root is read before assets is
  // constructed. Keep it above assets, or it could pick up a root that the helper has set.
  const fs::path shipped = engine::AssetStore::Root();
  test_support::TempAssets assets;
  fs::path level, stage;
};

TEST_F(BridgeAutoConfigTest, UpdateLevelDryRunPrintsAndWritesNothingThenTheRewriteOnlyAddsTheScales) {
  const std::string before = Read(level);
  std::ostringstream dry;
  EXPECT_EQ(BridgeAutoConfig::UpdateLevel({level.string()}, /*dryRun=*/true, dry), 0);
  EXPECT_EQ(Read(level), before);
  std::string out = dry.str();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 10);  // 3 + 3 + 4 anchors
  EXPECT_NE(out.find("would change " + level.string() + ": Stage3/Anchor3: scale (none) -> [1.5, 1.5, 0]"),
            std::string::npos) << out;

  engine::LogCapture log;
  std::ostringstream real;
  // A resource name without folder or extension must reach the same file as the full path used for
  // the dry run.
  EXPECT_EQ(BridgeAutoConfig::UpdateLevel({"Level/Level5"}, false, real), 0);
  EXPECT_TRUE(log.Contains("update success"));
  const std::string after = Read(level);
  // Without this the comparison below would also pass on a file the tool never touched, since
  // there would be nothing to take out.
  EXPECT_NE(after, before);
  // Every other byte as it was: taking the inserted members out gives the old file back.
  EXPECT_EQ(std::regex_replace(after, std::regex(R"(,\s*"scale": \[1\.5, 1\.5, 0\])"), ""), before);
  // No temporary file may stay behind beside the level once the rewrite is done.
  for (const auto& e : fs::directory_iterator(level.parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();

  // The level still loads, with the anchors at the new size.
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Level/Level5");
  ASSERT_NE(tpl, nullptr);
  ASSERT_EQ(tpl->transform().children().size(), 4u);  // the spawn point and three stages
  engine::Transform* holder = tpl->transform().GetChild(3)->Find("Grid/Fixed_hinges");
  ASSERT_NE(holder, nullptr);
  // Index 3 exists only in the stage with four anchors; the other two have three.
  engine::Transform* anchor = holder->GetChild(3);  // the stage's fourth anchor
  ASSERT_NE(anchor, nullptr);
  EXPECT_EQ(anchor->localScale(), glm::vec3(1.5f, 1.5f, 0));

  // A new stream, so its text comes from the repeat alone: with the scales in place there is
  // nothing to print or write.
  std::ostringstream again;
  EXPECT_EQ(BridgeAutoConfig::UpdateLevel({level.string()}, false, again), 0);
  EXPECT_EQ(again.str(), "");
  EXPECT_EQ(Read(level), after);
}

TEST_F(BridgeAutoConfigTest, UpdateLevelWithNoLevelsOnlyLogsSuccess) {
  engine::LogCapture log;
  std::ostringstream out;
  EXPECT_EQ(BridgeAutoConfig::UpdateLevel({}, false, out), 0);
  EXPECT_EQ(out.str(), "");
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].message, "update success");
}

TEST_F(BridgeAutoConfigTest, ConfigHingeTwiceLeavesExactlyOneBodyPerAnchorAndTheirOwnPicturesOff) {
  std::ostringstream first, second;
  EXPECT_EQ(BridgeAutoConfig::ConfigHinge("Stage/TestStage", "", false, first), 0);
  const std::string once = Read(stage);
  // The second run names the file by path, the first by resource name. Both must find the same
  // stage, or the silence checked next would prove nothing.
  EXPECT_EQ(BridgeAutoConfig::ConfigHinge(stage.string(), "", false, second), 0);
  EXPECT_EQ(second.str(), "");
  EXPECT_EQ(Read(stage), once);

  // Loaded after both runs, so a body added again by the second one would show as two children
  // under an anchor.
  engine::World w;
  engine::SceneObject* tpl = engine::Resources::Load("Stage/TestStage");
  ASSERT_NE(tpl, nullptr);
  engine::Transform* holder = tpl->transform().Find("Grid/Fixed_hinges");
  ASSERT_NE(holder, nullptr);
  ASSERT_EQ(holder->children().size(), 4u);
  for (engine::Transform* anchor : holder->children()) {
    SCOPED_TRACE(anchor->gameObject().name());
    ASSERT_EQ(anchor->children().size(), 1u);
    engine::Transform* body = anchor->children()[0];
    EXPECT_EQ(body->gameObject().name(), "body");
    EXPECT_EQ(body->localPosition(), glm::vec3(0));
    auto* picture = body->gameObject().GetComponent<engine::SpriteRenderer>();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->sprite, "Sprites/Anchor");
    // The anchor keeps its renderer component but switched off, so the picture is drawn by the
    // body alone.
    EXPECT_FALSE(anchor->gameObject().GetComponent<engine::SpriteRenderer>()->enabled());
  }
}

TEST_F(BridgeAutoConfigTest, AFileThatCannotBeParsedIsOneErrorLineAndLeftAloneTheOthersAreDone) {
  const fs::path broken = assets.root() / "Resources/Level/Broken.json";
  const std::string text = "{ \"name\": \"Broken\", \"children\": [ { \"name\": ";
  assets.Write("Resources/Level/Broken.json", text);
  const std::string before = Read(level);
  engine::LogCapture log;
  std::ostringstream out;
  // The broken file comes first, so the change to the level proves that the run goes on after a
  // failure. The result is 1 although the other file was done.
  EXPECT_EQ(BridgeAutoConfig::UpdateLevel({broken.string(), level.string()}, false, out), 1);
  EXPECT_EQ(Read(broken), text);
  EXPECT_NE(Read(level), before);
  // The file's line and the run's summary, and no success claimed.
  EXPECT_EQ(Errors(log), 2u) << log.Joined();
  EXPECT_TRUE(log.Contains(engine::LogType::Error, broken.string() + ": cannot parse: line 1")) << log.Joined();
  EXPECT_FALSE(log.Contains("update success"));

  engine::LogCapture log2;
  std::ostringstream out2;
  EXPECT_EQ(BridgeAutoConfig::ConfigHinge(broken.string(), "", false, out2), 1);
  // A single file gives its own error line and no summary, unlike the two errors from UpdateLevel
  // above.
  EXPECT_EQ(Errors(log2), 1u);
  EXPECT_EQ(Read(broken), text);
}

}  // namespace
