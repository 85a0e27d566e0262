// The game's physics layers: their names resolve for templates, the collision matrix keeps pieces
// apart from each other only, and every layer an authored object carries is one of them.
#include "game/game_layers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/core/world.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world_2d.h"

namespace {

using Spanfolk::GameLayers;

TEST(GameLayersTest, NamesResolveBothWays) {
  const struct {
    int layer;
    const char* name;
  } cases[] = {{GameLayers::kDefault, "Default"},      {GameLayers::kBuildObject, "BuildObject"},
               {GameLayers::kGround, "Ground"},        {GameLayers::kCharacter, "Character"},
               {GameLayers::kExplode, "Explode"},      {GameLayers::kSand, "Sand"},
               {GameLayers::kItem, "Item"},            {GameLayers::kInteractable, "Interactable"}};
  // Checks each pair in both directions, so two layers sharing a name or a number would fail one
  // of them.
  for (const auto& c : cases) {
    EXPECT_EQ(engine::LayerMask::NameToLayer(c.name), c.layer) << c.name;
    EXPECT_EQ(engine::LayerMask::LayerToName(c.layer), c.name) << c.layer;
  }
  // Written with plain numbers on purpose to the check: the loop above compares names with the
  // constants and would follow a renumbering, while this line holds the pair to 12 and 13.
  EXPECT_EQ(engine::LayerMask::GetMask({"Sand", "Explode"}), GameLayers::Mask(13) | GameLayers::Mask(12));
}

TEST(GameLayersTest, CollisionMatrixSeparatesOnlyPiecesAndPortalsOpenTheGround) {
  engine::World world;
  auto& physics = world.GetSystem<engine::PhysicsWorld2D>();
  GameLayers::SetUpCollisionMatrix(physics);
  // True means that the pair is ignored, so pieces pass through each other; the false results
  // below are pairs that still collide.
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(GameLayers::kBuildObject, GameLayers::kBuildObject));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(GameLayers::kBuildObject, GameLayers::kGround));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(GameLayers::kBuildObject, GameLayers::kCharacter));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(GameLayers::kGround, GameLayers::kCharacter));
  // A portal carrying the hero lets him through the ground, and only him.
  GameLayers::SetGroundStopsHero(false);
  EXPECT_TRUE(physics.GetIgnoreLayerCollision(GameLayers::kGround, GameLayers::kCharacter));
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(GameLayers::kGround, GameLayers::kBuildObject));
  // Switching back must restore the collision, otherwise the hero would fall through the ground
  // after leaving a portal.
  GameLayers::SetGroundStopsHero(true);
  EXPECT_FALSE(physics.GetIgnoreLayerCollision(GameLayers::kGround, GameLayers::kCharacter));
}

// Collects every "layer" an object of a template or scene file carries.
void CollectLayers(const nlohmann::json& j, const std::string& file, std::set<std::pair<int, std::string>>& out) {
  // Walks the whole tree, so a layer is found at any depth, including inside children and
  // overrides. A value that is neither object nor array ends the recursion.
  if (j.is_object()) {
    auto it = j.find("layer");
    if (it != j.end() && it->is_number_integer()) out.insert({it->get<int>(), file});
    for (const auto& [key, value] : j.items()) CollectLayers(value, file, out);
  } else if (j.is_array()) {
    for (const auto& value : j) CollectLayers(value, file, out);
  }
}

TEST(GameLayersTest, EveryAuthoredLayerIsAGameLayer) {
  std::set<std::pair<int, std::string>> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(engine::AssetStore::Root())) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    // With exceptions off, a malformed file yields a discarded value, which is neither object nor
    // array. It therefore adds no layers, and the walk goes on to the next file.
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    CollectLayers(j, e.path().filename().string(), found);
  }
  // Without this guard the loop below would pass with nothing checked if the asset folder held no
  // layers at all.
  ASSERT_FALSE(found.empty());
  for (const auto& [layer, file] : found)
    EXPECT_FALSE(engine::LayerMask::LayerToName(layer).empty()) << file << " uses unnamed layer " << layer;
}

}  // namespace
