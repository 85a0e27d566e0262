// The story list kept beside the trigger: read whole, a wrong entry left out with one line, a wrong
// document refused with its reason; the shipped file names every story scene.
#include "game/cutscene/story_data.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/scene_names.h"

namespace {

using Spanfolk::Cutscene::StoryData;

TEST(StoryDataTest, ReadsEntriesLeavesOutWrongOnesAndRefusesWrongDocuments) {
  std::string error;
  {
    engine::LogCapture log;
    auto data =
        StoryData::Parse(nlohmann::json::parse(R"({"storyDic": {"Story1": "a", "Story2": 5, "Story3": "c"}})"), error);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->storyDic, (Spanfolk::Cutscene::StoryDic{{"Story1", "a"}, {"Story3", "c"}}));
    EXPECT_EQ(log.Count("Story2"), 1u);
  }
  for (const char* bad : {R"([])", R"({"storyDic": []})", R"({"stories": {}})"}) {
    SCOPED_TRACE(bad);
    error.clear();
    EXPECT_FALSE(StoryData::Parse(nlohmann::json::parse(bad), error));
    EXPECT_FALSE(error.empty());
  }
  engine::World world;
  auto shipped = StoryData::Load("Cutscene/StoryData");
  ASSERT_TRUE(shipped);
  for (const char* story : {Spanfolk::SceneNames::kStory1, Spanfolk::SceneNames::kStory2, Spanfolk::SceneNames::kStory3,
                            Spanfolk::SceneNames::kStory4})
    EXPECT_TRUE(shipped->storyDic.count(story)) << story;
  engine::LogCapture log;
  EXPECT_FALSE(StoryData::Load("Cutscene/NoSuchStories"));
  EXPECT_EQ(log.entries().size(), 1u);
}

}  // namespace
