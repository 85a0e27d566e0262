// The scene-name list against the shipped build list: a scene the game loads by name is in the build,
// and a scene in the build has its constant, so adding a scene cannot miss either side.
#include "game/scene_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/world.h"

namespace {

using Spanfolk::SceneNames::kAll;

TEST(SceneNamesTest, ShippedScenesAreExactlyTheBuildList) {
  engine::World world;
  const std::vector<std::string> build = world.scenes().buildList();
  ASSERT_FALSE(build.empty());
  for (const auto& scene : kAll) {
    const std::string name(scene.name);
    if (!scene.shipped) continue;
    EXPECT_NE(std::find(build.begin(), build.end(), name), build.end()) << name << " is not in the build list";
    EXPECT_TRUE(std::filesystem::exists(engine::AssetStore::Root() / "Scenes" / (name + ".json")))
        << name << " has no scene file";
  }
  for (const std::string& name : build) {
    const bool known = std::any_of(kAll.begin(), kAll.end(), [&](const auto& s) { return s.name == name; });
    EXPECT_TRUE(known) << "the build lists " << name << ", which has no constant";
  }
  EXPECT_EQ(world.scenes().BuildIndexOf(Spanfolk::SceneNames::kSplash), 0) << "the app opens on the splash";
}

TEST(SceneNamesTest, NamesAreDistinct) {
  std::set<std::string_view> seen;
  for (const auto& scene : kAll) EXPECT_TRUE(seen.insert(scene.name).second) << scene.name;
}

}  // namespace
